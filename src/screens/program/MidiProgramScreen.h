#pragma once
// The MIDI program screen: where the notes of the track that plays the
// current program go (MIDI OUT and CHANNEL). A base screen kept for the
// App's life; the track is found again at every use. UI thread.

#include "screens/ScreenHost.h"
#include "screens/sequence/MidiRoute.h"
#include "screens/Screen.h"

namespace orvl {

// The track of the current sequence that plays the current program: the
// current track when it does, else the first that does; null when the
// sequence is missing, the current track is out of range or none plays it.
Track* midiProgramTrack(ProjectHost& project, SelectionHost& selection);

class MidiProgramScreenA final : public IScreen {
public:
    explicit MidiProgramScreenA(ScreenHost& host);

    ScreenId id() const override { return ScreenId::midiProgram; }
    void encoder(int steps) override;
    void shiftEncoder(int steps) override;
    void softKey(int key, bool shift) override;
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;

    MidiRouteNav nav;

private:
    ScreenHost& host_;
};

}  // namespace orvl

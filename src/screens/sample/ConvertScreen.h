#pragma once
// CONVERT TO PROGRAM: the slices of the sample open in the sample editor
// become the pads of a new drum program, or replace the layers of a run of
// pads of an existing one. The plain model holds the rows and their values;
// DO IT converts. Main thread, under the UI lock.

#include <cstdint>
#include <string>
#include <vector>

#include <juce_graphics/juce_graphics.h>

#include "model/Project.h"
#include "ui/NameField.h"
#include "screens/Screen.h"

namespace orvl {

class SampleScreenA;
class ScreenHost;
class ScreenRegistry;

struct ConvertNav {
    static constexpr int kWidth = 251;

    ConvertNav(Project const& project, Sample const* sample, int selectedSlice);

    bool type = false;  // false Non-Destructive, true Pad Parameters
    int mode = 0;       // existing target: 0 All, 1 One, 2 Range
    int first = 0;
    int last = 0;
    int sliceCount = 1;
    ProjectSaveNav name{"", false, kWidth, nameCharset()};
    int focus = 0;
    std::uint8_t play = 0;  // the pads' trigger mode: 0 One Shot, 2 Note On
    bool assign = true;
    int target = 0;  // 0 a new program, k the k-th drum program
    std::vector<std::string> programNames;
    int firstPad = 0;
    std::vector<std::uint32_t> programIds;

    std::vector<int> rows() const;  // the focusable row ids
    int row() const;
    void encoder(int delta);
    void shiftEncoder(int delta);
    bool newProgram() const { return target == 0; }
    // An existing target: how many pads, from which slice.
    int padCount() const;
    int startSlice() const;
};

juce::String convertNewPadsText(ConvertNav const& nav, Sample const& sample);
void drawConvert(juce::Graphics& g, ConvertNav const& nav, Sample const& sample, std::string const& trackName, int w,
                 int h, bool shift);

class ConvertScreenA final : public IScreen {
public:
    ConvertScreenA(ScreenHost& host, SampleScreenA& owner);

    ScreenId id() const override { return ScreenId::convert; }
    void encoder(int delta) override { nav.encoder(delta); }
    void shiftEncoder(int delta) override { nav.shiftEncoder(delta); }
    void flipNameCase() override;
    void eraseName(bool all) override;
    NameFieldSpec nameField() override;
    void softKey(int key, bool shift) override;
    void pad(int n) override;
    bool padLeds(std::array<PadColor, 16>& leds, int bank) const override;
    void setShift(bool on) override { shift_ = on; }
    void draw(juce::Graphics& g, int w, int h, bool flag, bool shift) override;

    ConvertNav nav;

private:
    void convert();

    ScreenHost& host_;
    SampleScreenA& owner_;
    std::uint32_t sampleId_ = 0;
    bool shift_ = false;
};

void addConvert(ScreenRegistry& registry);

}  // namespace orvl

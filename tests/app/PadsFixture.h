#pragma once
// An App with a stand-in Main screen (id 0) and a sink that keeps what the
// pads play: every note-on with its per-note values, every note-off.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "AppFixture.h"
#include "ProbeScreen.h"

namespace orvl::test {

// Plain records only, reserved up front: keeping a call never allocates.
class PadSink final : public EventSink {
public:
    struct Call {
        bool on = true;
        std::uint32_t trackId = 0;
        std::uint32_t programId = 0;
        std::uint16_t note = 0;
        std::uint8_t velocity = 0;
        std::int16_t slice = -1;
        float tune = -1000.0f;
        float cutoff = -1.0f;
        float attack = -1.0f;
    };
    PadSink() { calls.reserve(1 << 16); }
    void noteOn(Track const& track, Program const* program, NoteEvent const& n) override {
        calls.push_back({true, track.id, program ? program->id : 0, n.n, n.v, n.sl, n.tu, n.co, n.at});
    }
    void noteOff(Track const& track, Program const* program, unsigned short note) override {
        Call c;
        c.on = false;
        c.trackId = track.id;
        c.programId = program ? program->id : 0;
        c.note = note;
        calls.push_back(c);
    }
    std::vector<Call> ons() const {
        std::vector<Call> out;
        for (Call const& c : calls)
            if (c.on)
                out.push_back(c);
        return out;
    }
    std::size_t count(bool on) const {
        std::size_t n = 0;
        for (Call const& c : calls)
            n += c.on == on;
        return n;
    }
    std::vector<Call> calls;
};

// A screen that may own the pads and counts what reaches it.
struct PadScreen : ProbeScreen {
    explicit PadScreen(int id, bool owns = false) : ProbeScreen(id), owns(owns) {}
    bool ownsPads() const override { return owns; }
    bool padEdits() const override { return false; }
    void pad(int p) override { pads.push_back(p); }
    void padUp(int p) override { ups.push_back(p); }
    bool owns;
    std::vector<int> pads, ups;
};

class PadsTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        attach();
    }
    void attach() {
        auto main = std::make_unique<PadScreen>(0);
        mainScreen = main.get();
        app->stack.putBase(ScreenId(0), std::move(main));
        app->goTo(ScreenId::main);
        app->routing().sinks.push_back(&sink);
        app->prefs.midiConfig.padIn = 1;
    }
    void remake(Project p) {
        make(std::move(p));
        attach();
    }
    // A stand-in base screen of that id (made on first use).
    PadScreen& base(int id, bool owns = false) {
        auto s = std::make_unique<PadScreen>(id, owns);
        PadScreen& ref = *s;
        app->stack.putBase(ScreenId(id), std::move(s));
        app->goTo(ScreenId(id));
        return ref;
    }
    Program& kit() { return project->programs.front(); }
    Track& drums() { return seq().tracks.front(); }
    void press(int pad, unsigned char velocity = 100) { app->padKeys.padDown(pad, velocity, false, clock.nowMicros()); }
    void release(int pad) { app->padKeys.padUp(pad, false); }

    PadSink sink;
    PadScreen* mainScreen = nullptr;
};

}  // namespace orvl::test

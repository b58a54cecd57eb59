/*
 * Lets a test run the sample editor without an engine and compare what it asked for as plain
 * strings. Playback and navigation requests share one log in call order, while queries answer with
 * constants or with fields that the test sets beforehand.
 */
#pragma once
// The sample editor's calls as a test sees them: each audition call written
// to a log, the settings held here, detection finding nothing.

#include <cstdint>
#include <string>
#include <vector>

#include "screens/sample/SampleScreen.h"

namespace orvl::test {

struct FakeEditCalls final : SampleEditCalls {
    void audition(std::uint32_t id, std::uint64_t start, std::uint64_t end, std::int64_t loop, float level) override {
        // to_string writes a float with six decimals, so a level of 0.5 is logged as 0.500000.
        heard.push_back("play " + std::to_string(id) + " " + std::to_string(start) + " " + std::to_string(end) + " " +
                        std::to_string(loop) + " " + std::to_string(level));
    }
    void auditionRegion(std::uint32_t id, PlayRegion const&, bool hold, float) override {
        heard.push_back("region " + std::to_string(id) + (hold ? " held" : ""));
    }
    void stopAudition() override { heard.push_back("stop"); }
    void killAudition() override { heard.push_back("kill"); }
    void nextPadBank() override { heard.push_back("next bank"); }
    bool eraseHeld() override { return erase; }
    double outputDelay() override { return 0.0; }
    unsigned engineRate() override { return 44100; }
    // Handed out by reference, so edits made through it stay readable in the fake.
    storage::SampleEdit& settings() override { return edit; }
    void writeSettings() override { ++writes; }
    void backToProgram() override { heard.push_back("back"); }
    void detect(SampleAudio const&, std::uint64_t, std::uint64_t, int& key, double& bpm) override {
        // Both outputs are overwritten, so no earlier value of the caller survives.
        key = -2;
        bpm = 0;
    }

    std::vector<std::string> heard;
    storage::SampleEdit edit;
    int writes = 0;
    bool erase = false;
};

}  // namespace orvl::test

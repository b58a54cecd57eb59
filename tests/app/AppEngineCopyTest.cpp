// What the audio side keeps between blocks while a publish swaps in a new
// copy of the project and frees the old one: it must name what it keeps so
// that the next block finds it in the new copy, or let it go.

#include <gtest/gtest.h>

#include "PadsFixture.h"

namespace orvl::test {
namespace {

constexpr unsigned kRate = 48000;
constexpr unsigned kBlock = 256;

class EngineCopy : public PadsTest {
protected:
    void SetUp() override {
        PadsTest::SetUp();
        for (std::uint32_t id : {900u, 901u}) {
            SampleAudio audio;
            audio.data.assign(44100, 0.25f);
            app->pool().set(id, std::move(audio));
        }
        Pad& pad = kit().pads[0];
        pad.trig = 1;  // sounds on the key-up
        pad.layers.emplace_back().sample = 900;
        app->startAsyncEngine();
        app->publish();
    }
    void block() { app->engine().advance(kBlock, kRate); }
    std::vector<Voice const*> sounding() const {
        std::vector<Voice const*> out;
        for (Voice const& v : app->sampler().voices)
            if (v.active)
                out.push_back(&v);
        return out;
    }
};

// A pad held across a publish: the release plays the pad as the new copy has it.
TEST_F(EngineCopy, ANoteOffPadHeldAcrossAPublishSoundsOnceFromTheNewCopy) {
    press(0);
    block();
    ASSERT_EQ(app->sampler().waiting.size(), 1u);
    ASSERT_TRUE(sounding().empty());

    Project const* before = app->engineProject();
    kit().pads[0].layers[0].sample = 901;
    app->publish();  // frees the copy the press was played in
    ASSERT_NE(app->engineProject(), before);

    std::uint64_t const starts = app->sampler().voiceSerial;
    release(0);
    block();
    auto const voices = sounding();
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_EQ(voices[0]->sampleId, 901u);
    EXPECT_EQ(app->sampler().voiceSerial, starts + 1);
    EXPECT_TRUE(app->sampler().waiting.empty());
}

// The program went while its pad was held: the release plays nothing.
TEST_F(EngineCopy, ANoteOffPadWhoseProgramWentPlaysNothingOnItsRelease) {
    press(0);
    block();
    ASSERT_EQ(app->sampler().waiting.size(), 1u);
    project->programs.clear();
    seq().tracks.front().program = 0;
    app->publish();
    release(0);
    block();
    EXPECT_TRUE(sounding().empty());
    EXPECT_TRUE(app->sampler().waiting.empty());
}

}  // namespace
}  // namespace orvl::test

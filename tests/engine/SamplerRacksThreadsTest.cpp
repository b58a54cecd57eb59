/*
 * Races a thread that plays notes and renders blocks against a main thread that keeps republishing
 * a project, and checks that a replaced effect or instrument instance has stopped processing by
 * the time it is up for destruction. Each round prepares instances outside the mutex, then swaps
 * racks, project and sequence inside it. The audio thread holds the same mutex for a note and its
 * block. Instances it has finished with appear in engine.stopped, which the main thread inspects
 * and empties.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "ToneInstrument.h"
#include "engine/Sampler.h"

namespace orvl {
namespace {

// Two published copies of one project that differ in the first channel's
// effect, so every publish replaces a running instance.
Project projectWith(char const* effect) {
    Project p;
    Program& prog = p.programs.emplace_back(1, "P", ProgramType::Drum);
    prog.pads[0].layers.emplace_back().sample = 1;
    prog.fx[0].id = "orvelin.utility";
    Track& t = p.sequences.emplace_back().tracks.emplace_back();
    t.id = 5;
    t.program = 1;
    p.channels[0].fx[0].id = effect;
    return p;
}

TEST(SamplerRacksThreads, NoInstanceIsFreedBeforeTheAudioSideStoppedIt) {
    AudioPool::Map pool;
    auto audio = std::make_shared<SampleAudio>();
    audio->rate = 48000;
    audio->channels = 1;
    audio->data.assign(48000, 0.5f);
    pool[1] = audio;
    Project const copies[2] = {projectWith("orvelin.utility"), projectWith("orvelin.orvelin-side-chain")};
    Sampler engine(pool, 48000, 8);
    // The engine keeps a raw pointer to the project, so both copies must outlive the audio thread;
    // a publish only moves the pointer.
    engine.project = const_cast<Project*>(&copies[0]);
    engine.sequence = &copies[0].sequences[0];
    engine.syncFx(copies[0], 120.0);

    std::mutex engineMutex;
    std::atomic<bool> done{false};
    std::thread audioThread([&] {
        float l[256], r[256];
        for (int b = 0; !done.load(); ++b) {
            // One lock spans reading engine.project, the note and the block, so no publish can
            // fall between them.
            std::lock_guard lock(engineMutex);
            if (b % 16 == 0) {
                NoteEvent e;
                e.n = 0;
                e.v = 100;
                Project const& p = *engine.project;
                engine.noteOn(p.sequences[0].tracks[0], &p.programs[0], e);
            }
            engine.renderBlock(l, r, 256, nullptr);
        }
    });

    std::size_t freed = 0;
    // copies[0] is already running, so the rounds begin with copies[1] and alternate; each sync
    // then finds a different effect in the first channel.
    for (int i = 1; i <= 60; ++i) {
        for (auto const& inst : engine.stopped) {
            EXPECT_FALSE(inst->processing);
            ++freed;
        }
        Project const& next = copies[i % 2];
        engine.prepareFx(next);  // frees what the audio side stopped
        {
            std::lock_guard lock(engineMutex);
            engine.syncFx(next, 120.0);
            // Racks, project and sequence change under one lock; otherwise a block could play the
            // new racks with the old copy's tracks.
            engine.project = const_cast<Project*>(&next);
            engine.sequence = &next.sequences[0];
        }
        // The pause lets the audio thread take the mutex and render, which is what stops the
        // replaced instances.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    done = true;
    audioThread.join();
    // The check inside the loop passes trivially when stopped is empty, so this count proves that
    // it really saw instances.
    EXPECT_GT(freed, 10u);
}

// Two presets of one instrument, so every publish replaces the running one
// while the audio thread plays notes into it.
TEST(SamplerRacksThreads, AnInstrumentIsStoppedByTheAudioSideAndFreedOffIt) {
    test::ToneInstrument tone;
    AudioPool::Map pool;
    Project copies[2];
    for (int c = 0; c < 2; ++c) {
        Project& p = copies[c];
        Program& synth = p.programs.emplace_back(1, "Synth", ProgramType::Plugin);
        synth.instrument.id = test::ToneInstrument::kId;
        synth.instrument.preset = c == 0 ? "A" : "B";
        synth.instrument.state = c == 0 ? "a" : "b";
        Track& t = p.sequences.emplace_back().tracks.emplace_back();
        t.id = 5;
        t.program = 1;
    }
    Sampler engine(pool, 48000, 8);
    engine.project = &copies[0];
    engine.sequence = &copies[0].sequences[0];
    engine.syncFx(copies[0], 120.0);

    std::mutex engineMutex;
    std::atomic<bool> done{false};
    std::thread audioThread([&] {
        float l[256], r[256];
        for (int b = 0; !done.load(); ++b) {
            std::lock_guard lock(engineMutex);
            Project const& p = *engine.project;
            NoteEvent e;
            e.n = static_cast<std::uint16_t>(60 + b % 12);
            e.v = 100;
            engine.noteOn(p.sequences[0].tracks[0], &p.programs[0], e);
            engine.renderBlock(l, r, 256, nullptr);
            // The key-up goes out before the lock is released, so a publish never meets a key
            // still held.
            engine.noteOff(p.sequences[0].tracks[0], &p.programs[0], e.n);
        }
    });
    std::size_t freed = 0;
    for (int i = 1; i <= 40; ++i) {
        Project const& next = copies[i % 2];
        engine.prepareFx(next);
        {
            std::lock_guard lock(engineMutex);
            engine.syncFx(next, 120.0);
            engine.project = const_cast<Project*>(&next);
            engine.sequence = &next.sequences[0];
        }
        for (auto const& inst : engine.stopped) {
            EXPECT_FALSE(inst->processing);
            ++freed;
        }
        engine.freeStopped();  // on this thread, the one that made them
        engine.readyInsts.clear();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    done = true;
    audioThread.join();
    EXPECT_GT(freed, 10u);
    EXPECT_FALSE(tone.log.destroyedOffThread.load());
}

}  // namespace
}  // namespace orvl

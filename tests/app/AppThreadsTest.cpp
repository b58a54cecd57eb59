// The UI and a simulated audio thread working together: playing, recording,
// punching in and out, arming, editing and undo while the audio side runs
// its passes.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "TempRoots.h"
#include "WaitUntil.h"
#include "app/App.h"
#include "plugins/NewProject.h"

namespace orvl::test {
namespace {

using namespace std::chrono_literals;

class AudioThread {
public:
    explicit AudioThread(App& app) : app_(app) {
        thread_ = std::thread([this] {
            tAudioThread = true;
            std::vector<float> input(256, 0.0f);
            while (!stop_.load()) {
                app_.engine().advance(256, 48000);
                app_.engine().feedInput(0, input.data(), nullptr, 256);
                app_.engine().writeStatus();
                std::this_thread::sleep_for(200us);
            }
        });
    }
    ~AudioThread() {
        stop_ = true;
        thread_.join();
    }

private:
    App& app_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Runs the main loop's hand-off until the condition holds.
template <class Cond>
bool until(App& app, Cond cond) {
    return waitUntil(
        [&] {
            App::ReadLock hold(app.locks());
            return cond();
        },
        [&] { app.flushToEngine(); });
}

// A note the test plays on the recorder from the engine side.
void play(App& app, unsigned short note, unsigned on, unsigned off) {
    app.eng([note, on](Engine& engine) { engine.recorder().noteOn(note, 100, on, -1, -1000.0f, -1.0f); });
    app.eng([note, off](Engine& engine) { engine.recorder().noteOff(note, off); });
}

bool hasNote(Track const& t, unsigned tick, unsigned short note, unsigned length) {
    for (NoteEvent const& n : t.events)
        if (n.t == tick && n.n == note && n.d == length)
            return true;
    return false;
}

TEST(AppThreads, RecordingWhileTheAudioThreadPlays) {
    TempRoots roots;
    Project project = newProject();
    project.bpm = 120;
    Sequence& s = project.addSequence("Long");
    s.bars = 64;
    s.loop = false;  // positions grow steadily, so the notes' places are known
    for (int i = 0; i < 2; ++i)
        s.tracks.emplace_back().id = project.newId();
    std::uint32_t const seqId = s.id;

    App app(project);
    MetroSettings m;
    m.countIn = 0;
    app.settings.setMetroSettings(m, false);
    app.play.armTrack(seqId, 0);
    app.startAsyncEngine();
    auto state = [&] { return app.status().state; };
    {
        AudioThread audio(app);
        Track const& t0 = project.sequences.front().tracks[0];
        Track const& t1 = project.sequences.front().tracks[1];

        app.play.onSeqRecordButton();  // armed
        app.play.transportPlay();      // records from the start
        ASSERT_TRUE(until(app, [&] { return state() == 2; }));
        play(app, 36, 1000, 1240);
        ASSERT_TRUE(until(app, [&] { return hasNote(t0, 1000, 36, 240); }));

        // An edit while recording joins the recording step and reaches the engine.
        {
            App::Lock edit(app.locks());
            project.sequences.front().tracks[1].name = "Bass";
        }
        app.play.armTrack(seqId, 1);
        play(app, 40, 2000, 2480);
        ASSERT_TRUE(until(app, [&] { return hasNote(t1, 2000, 40, 480); }));

        app.play.onSeqRecordButton();  // punch out
        ASSERT_TRUE(until(app, [&] { return state() == 1; }));
        play(app, 41, 3000, 3100);  // not recording: nothing lands

        app.play.onSeqRecordButton();  // punch in: a second take
        ASSERT_TRUE(until(app, [&] { return state() == 2; }));
        play(app, 42, 4000, 4120);
        ASSERT_TRUE(until(app, [&] { return hasNote(t1, 4000, 42, 120); }));

        app.play.transportStop();
        ASSERT_TRUE(until(app, [&] { return state() == 0; }));
        EXPECT_EQ(t1.events.size(), 2u);

        // What was recorded survives the next hand-off.
        app.publish();
        {
            App::RenderLock hold(app.locks());
            Sequence const& engine = app.engineProject()->sequences.front();
            EXPECT_TRUE(hasNote(engine.tracks[0], 1000, 36, 240));
            EXPECT_TRUE(hasNote(engine.tracks[1], 4000, 42, 120));
            EXPECT_EQ(engine.tracks[1].name, "Bass");
        }

        // One undo takes the whole second take back, the next one the first.
        app.undo();
        {
            App::ReadLock hold(app.locks());
            ASSERT_EQ(app.redoHistory().size(), 1u);
            EXPECT_EQ(app.redoHistory().back().name, "Record Events");
            EXPECT_FALSE(hasNote(t1, 4000, 42, 120));
            EXPECT_TRUE(hasNote(t1, 2000, 40, 480));
        }
        app.undo();
        {
            App::ReadLock hold(app.locks());
            EXPECT_TRUE(t0.events.empty());
            EXPECT_TRUE(t1.events.empty());
            EXPECT_EQ(t1.name, "");
        }
        ASSERT_TRUE(until(app, [&] { return !app.locks().edited.load(); }));
    }
    App::RenderLock hold(app.locks());
    EXPECT_TRUE(app.engineProject()->sequences.front().tracks[1].events.empty());
    EXPECT_EQ(app.link().droppedEvents(), 0u);
}

}  // namespace
}  // namespace orvl::test

/*
 * Checks how work and project data pass between the UI side and the engine, with each test playing
 * both sides itself. Before startAsyncEngine an action runs in place; afterwards it is queued and
 * runs when advance is called, which stands for one audio block. publish gives the engine a fresh
 * copy of the project, so pointers into the earlier copy must be fetched again. Events and a
 * journal carry the engine's own changes back, and flushToEngine moves overflowed commands on and
 * frees retired pools.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "AppFixture.h"
#include "RecordingSink.h"

namespace orvl::test {
namespace {

// Commands are copied as plain bytes, so the actions in these tests capture raw pointers and
// integers, and results live in objects the test owns and deletes.
static_assert(std::is_trivially_copyable_v<App::Cmd>);
static_assert(sizeof(App::Cmd) <= 256 + 16);

class AppHandOff : public AppTest {};

TEST_F(AppHandOff, BeforeTheEngineStartsActionsRunInPlaceAndApplyEvents) {
    int ran = 0;
    int* counter = &ran;
    app->eng([counter](Engine& engine) {
        ++*counter;
        NoteEvent n;
        n.t = 480;
        n.n = 3;
        n.d = 120;
        engine.recorder().noteSink(engine.engineSide().sequences.front().id, 0, n);  // as the recorder delivers it
    });
    EXPECT_EQ(ran, 1);
    ASSERT_EQ(seq().tracks[0].events.size(), 1u);  // applied right after the action
    EXPECT_EQ(seq().tracks[0].events[0].t, 480u);
}

// The action reads the new name although no publish follows the edit and the lock is still held,
// so a queued action must not be left to work on the copy from before the edit.
TEST_F(AppHandOff, AnActionInsideAnOpenEditSeesTheEdit) {
    app->startAsyncEngine();
    app->publish();
    {
        std::optional<App::Lock> edit;
        edit.emplace(app->locks());
        seq().tracks[1].name = "Edited";
        std::string* seen = new std::string;
        app->eng([seen](Engine& engine) { *seen = engine.sequencer().project->sequences.front().tracks[1].name; });
        app->engine().advance(256, 48000);
        EXPECT_EQ(*seen, "Edited");
        delete seen;
    }
}

// After the start the sequencer, recorder and sampler must all point into the engine's copy. One
// pointer left on the UI's project would let the engine read data while it is being edited.
TEST_F(AppHandOff, StartingTheEngineHandsOverACopy) {
    app->startAsyncEngine();
    ASSERT_NE(app->engineProject(), nullptr);
    EXPECT_NE(app->engineProject(), project.get());
    EXPECT_EQ(app->sequencer().project, app->engineProject());
    EXPECT_EQ(app->sequencer().current, &app->engineProject()->sequences.front());
    EXPECT_EQ(app->recorder().project, app->engineProject());
    EXPECT_EQ(app->sampler().project, app->engineProject());
    EXPECT_TRUE(app->locks().edited);  // the main loop hands over again at once
    app->startAsyncEngine();  // a second call changes nothing
    EXPECT_EQ(app->sequencer().project, app->engineProject());
}

TEST_F(AppHandOff, PublishRepointsAndForgetsWhatWasDeleted) {
    Sequence& second = project->addSequence("Second");
    second.tracks.emplace_back().id = project->newId();
    app->play.armTrack(second.id, 0);
    app->startAsyncEngine();
    app->publish();
    app->play.transportPlay();
    // One block has to run so that the engine takes up the play command and makes the second
    // sequence current; the state planted below refers to it.
    app->engine().advance(256, 48000);
    Sequencer& s = app->sequencer();
    ASSERT_EQ(s.current->id, second.id);
    // The engine plays the second sequence with a ratchet hit and a note-off pending.
    Sequencer::Repeat hit;
    hit.sequence = s.current;
    s.repeats.push_back(hit);
    Sequencer::Pending off;
    off.sequence = s.current;
    off.note = 9;
    s.pending.push_back(off);

    // Attached before the publish so that it catches the note-off sent while the deleted sequence
    // is being cleared away.
    RecordingSink heard;
    app->routing().sinks.push_back(&heard);
    {
        App::Lock edit(app->locks());
        // From here the reference named second dangles, while the engine keeps playing its own
        // copy until the publish.
        project->sequences.pop_back();
    }
    app->publish();
    EXPECT_EQ(s.current, nullptr);
    EXPECT_TRUE(s.repeats.empty());
    EXPECT_EQ(s.project, app->engineProject());
    EXPECT_EQ(s.indexProject, app->engineProject());
    // Nothing would end the sounding notes of the gone sequence before STOP: they end now.
    EXPECT_TRUE(s.pending.empty());
    auto const offs = heard.of(RecordingSink::Kind::NoteOff);
    ASSERT_EQ(offs.size(), 1u);
    EXPECT_EQ(offs[0].note, 9);
    for (int i = 0; i < 4; ++i)
        app->engine().advance(256, 48000);  // plays on without its sequence
    // The sink is a local object, so it has to leave the routing before the test returns.
    app->routing().sinks.pop_back();
}

TEST_F(AppHandOff, PublishReplaysAutomationTheUiHasNotSeen) {
    app->startAsyncEngine();
    app->publish();
    // The event ring is full, so the UI never hears of the mute the engine applied.
    NoteEvent n;
    // Fills every event slot with a note for track 1, so the mute that follows finds no room in
    // the ring and is left in the journal.
    for (std::uint32_t i = 0; i < EngineLink::kEventSlots; ++i) {
        n.t = i * 10;
        app->recorder().noteSink(seqId(), 1, n);
    }
    // The const is cast away to change the engine's copy directly, as applied automation would,
    // without touching the UI's project.
    Track& engineTrack = const_cast<Project*>(app->engineProject())->sequences.front().tracks[0];
    AutoEvent e;
    e.p = autotarget::kTrackMute;
    e.v = 1.0f;
    engineTrack.mute = true;
    app->automationSink().changedHook(engineTrack, e);
    EXPECT_EQ(app->link().journalCount(), 1u);
    testing::internal::CaptureStderr();
    // The publish first takes in the waiting notes, which is why track 1 ends with kEventSlots
    // events. The UI's mute is still false, so the new copy shows the mute just because the
    // journal was replayed onto it. Error output is captured but not checked.
    app->publish();
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(seq().tracks[0].mute);
    EXPECT_EQ(seq().tracks[1].events.size(), EngineLink::kEventSlots);
    EXPECT_TRUE(app->engineProject()->sequences.front().tracks[0].mute);  // replayed from the journal
    // Once the UI holds a change, it is not replayed again.
    Track& nextCopy = const_cast<Project*>(app->engineProject())->sequences.front().tracks[0];
    app->automationSink().changedHook(nextCopy, e);
    app->publish();
    EXPECT_EQ(app->link().appliedSerial(), 2u);
    EXPECT_TRUE(seq().tracks[0].mute);
}

TEST_F(AppHandOff, EqualSettingsSendNothing) {
    EngineParams a = app->makeParams();
    EngineParams b = app->makeParams();
    // The comparison covers padding bytes as well, so makeParams must fill the whole struct the
    // same way each time.
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    app->startAsyncEngine();
    app->engine().advance(256, 48000);
    app->sendParams();
    app->sendParams();
    app->engine().advance(256, 48000);  // nothing queued: no command to run
    app->ui.recArmed = true;
    app->sendParams();
    EXPECT_NE(app->engineParams().recState, 1);
    app->engine().advance(256, 48000);
    EXPECT_EQ(app->engineParams().recState, 1);
}

TEST_F(AppHandOff, AStalledAudioSideKeepsEveryCommandInOrder) {
    app->startAsyncEngine();
    app->publish();
    std::vector<int>* order = new std::vector<int>;
    // Room for more than the 1026 entries pushed, so the commands do not allocate while the engine
    // runs them.
    order->reserve(2000);
    // No block runs in this loop, so all 1024 commands stay in the ring and fill it exactly.
    for (int i = 0; i < 1024; ++i)
        ASSERT_TRUE(app->pushCmd(App::Cmd([order, i](Engine&) { order->push_back(i); })));
    EXPECT_EQ(app->link().overflowSize(), 0u);

    testing::internal::CaptureStderr();
    auto const t0 = std::chrono::steady_clock::now();
    // The ring is full, so this push retries for at least 500 ms and then goes to the overflow,
    // still returning true. The next one finds the overflow in use and queues behind it at once;
    // entering the ring ahead of it would break the order.
    EXPECT_TRUE(app->pushCmd(App::Cmd([order](Engine&) { order->push_back(1024); })));
    auto const waited = std::chrono::steady_clock::now() - t0;
    EXPECT_TRUE(app->pushCmd(App::Cmd([order](Engine&) { order->push_back(1025); })));  // behind the first: no wait
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[orvelin] BUG: the audio stopped taking commands: dropped\n");
    EXPECT_GE(waited, std::chrono::milliseconds(500)) << "the first retried for its half second";
    EXPECT_EQ(app->link().overflowSize(), 2u);

    // The order matters: the first block empties the ring, the flush moves the two overflowed
    // commands into it, and the second block runs them, giving 1024 + 2 = 1026.
    app->engine().advance(256, 48000);   // the ring drains
    app->flushToEngine();       // the overflow goes in as room appears
    EXPECT_EQ(app->link().overflowSize(), 0u);
    app->engine().advance(256, 48000);
    ASSERT_EQ(order->size(), 1026u);
    for (int i = 0; i < 1026; ++i)
        ASSERT_EQ((*order)[static_cast<std::size_t>(i)], i);
    delete order;
}

TEST_F(AppHandOff, TheOutputRateReachesTheSamplerUnlessZero) {
    app->startAsyncEngine();
    app->settings.setOutputRate(48000);
    app->settings.setOutputRate(0);
    // Zero is ignored, so the last rate queued is 48000. Until a block runs, the sampler keeps
    // 44100.
    EXPECT_EQ(app->sampler().outputRate.load(), 44100u);  // queued, not yet run
    app->engine().advance(256, 48000);
    EXPECT_EQ(app->sampler().outputRate.load(), 48000u);
}

TEST_F(AppHandOff, RetiredPoolsGoOnceTheAudioSidePassed) {
    app->startAsyncEngine();
    app->publish();
    app->publish();
    EXPECT_EQ(app->link().retiredPoolCount(), 2u);
    // A retired pool may still be in use by the engine, so a flush keeps both until a block has
    // run and writeStatus has reported it.
    app->flushToEngine();
    EXPECT_EQ(app->link().retiredPoolCount(), 2u);  // no pass yet since the swaps
    app->engine().advance(256, 48000);
    app->engine().writeStatus();
    app->flushToEngine();
    EXPECT_EQ(app->link().retiredPoolCount(), 0u);
}

}  // namespace
}  // namespace orvl::test

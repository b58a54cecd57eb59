#include "app/App.h"

#include "app/AppBrowseCalls.h"
#include "app/AppSampleCalls.h"
#include "app/AppScreenHost.h"

#include "fx/Dsp.h"
#include "model/EngineCopy.h"
#include "platform/Log.h"
#include "plugins/CatalogueTargets.h"
#include "ui/Fonts.h"
#include "ui/ThemeFiles.h"

#include <cmath>
#include <cstdio>
#include <thread>

#include "sequencer/SequencerIndex.h"
#include "sequencer/TimeBase.h"
#include "screens/all/InstallAll.h"
#include "screens/perform/PerformHost.h"
#include "ui/NameField.h"
#include "screens/sequence/StepScreen.h"

namespace orvl {

namespace {

// Keeps a letter case chosen in text entry for the next start; the App that
// installed it takes it away again.
struct T9CaseSaver {
    App* app;
    void operator()() const {
        app->prefs.textInput.t9Case = t9Case();
        app->settings.saveTextInput();
    }
};

}  // namespace

App::App(Project& project, Clock const& clock, SampleAudio audio, std::string name)
    : host_(std::make_unique<AppScreenHost>(AppScreenHost::Links{ui, project, pool_, locks_, files, document, play, padKeys,
                                                                 settings, prefs, stepSettings},
                                            *this)),
      settings(AppSettings::Links{prefs, project, locks_, clock, *host_, engineCalls_, pendingMessages_}),
      play(AppTransport::Links{locks_, project, prefs, *host_, engineCalls_, sampling, takeList_, ui}),
      padKeys(AppPadKeys::Links{ui, project, pool_, locks_, clock, *host_, files, fastPadsOn, *this}),
      document(project, undo_),
      files(AppFiles::Links{locks_, project, pool_, document, prefs, clock, *host_, play, sampling, fileCalls_, ui,
                            engine_.engineRate, sampleRecArmed}),
      clock_(&clock),
      project_(project),
      startAudio_(std::move(audio)),
      startName_(std::move(name)),
      engine_(Engine::Links{project, pool_, locks_, clock, sampling.recorder(), sampleRecArmed,
                            [this] { return makeParams(); }, [this] { applyEngineEvents(); }}),
      locks_(clock) {
    files.preview_ = std::make_unique<FileStream>();
    engine_.sampler().fileStream.store(files.preview_.get(), std::memory_order_release);
    browseCalls_ = std::make_unique<AppBrowseCalls>(AppBrowseCalls::Links{
        prefs, settings, files, document, padKeys, ui.screenUi, *host_, locks_, clock, sdDeviceSwitchFn, engineCalls_});
    sampleCalls_ = std::make_unique<AppSampleCalls>(
        AppSampleCalls::Links{ui, locks_, pool_, prefs, settings, engine_.audioPass, engine_.engineRate,
                              engine_.sampler().flex, flexBeat(), padKeys,
                              programMode, sampling, stems, *host_},
        *this);
    installAllScreens(host_->screens(), ScreenFamilies{.perform = &performHost(),
                                                       .program = &programMode,
                                                       .samplePick = browseCalls_.get(),
                                                       .browse = browseCalls_->browse(),
                                                       .sample = &sampleCalls_->family()});
    ui.qlinkValues.fill(-1);
    // Tracks read from a document may have no id yet; ids must be unique for
    // engine events to find their track.
    for (Sequence& s : project_.sequences)
        for (Track& t : s.tracks)
            if (t.id == 0)
                t.id = project_.newId();

    engine_.sampler().syncFx(project_, engine_.sequencer().currentBpm());

    readStartSettings();
    settings.applyQLinkDefault();

    engine_.sequencer().muteType = prefs.muteType;
    engine_.sampler().setMuteType(prefs.muteType);
    sentParams_ = makeParams();
    engine_.setParams(sentParams_);
    MidiSink& midiSink = engine_.midiSink();
    midiSink.port = prefs.midiConfig.port == 1 ? 2 : 1;
    midiSink.channel = prefs.midiConfig.outChannel;
    midiSink.mode = prefs.midiConfig.padOut;

    engine_.sizeInputHistory();
    build();
}

ScreenHost& App::host() { return *host_; }

App::~App() {
    // The stacked screens go first, while the engine copy and the threads
    // their destructors may still reach are there.
    clearStack();
    document.autoSaver.join();
    files.closeSaveLeftovers();  // no save runs any more
    // The engine lets go of the preview before its thread is joined.
    if (engine_.sampler().fileStream.load(std::memory_order_acquire) == files.preview_.get())
        engine_.sampler().fileStream.store(nullptr, std::memory_order_release);
    files.preview_.reset();
    settings.flushSettings(true);
    if (T9CaseSaver const* saver = t9CaseChanged().target<T9CaseSaver>(); saver && saver->app == this)
        t9CaseChanged() = nullptr;
    engine_.dropCopies();
}

void App::readStartSettings() {
    prefs.metroSettings = storage::readMetronome(storage::metronomePath());
    engine_.sequencer().metro = prefs.metroSettings;
    prefs.midiConfig = storage::readMidiConfig(storage::midiConfigPath());
    prefs.pixelFont = storage::readPixelFont(storage::pixelFontPath());
    // The first frame is drawn in the theme in use and the chosen font.
    themes::applyInUse();
    fonts::applyPixelMode(prefs.pixelFont);
    prefs.muteType = storage::readTrackMuteEvents(storage::trackMutePath()) ? kMuteEvents : TrackMuteType{0};
    prefs.browser = storage::readBrowserSettings(storage::browserPath());
    prefs.mixdownTails = storage::readMixdownTails(storage::mixdownPath());
    prefs.audioCores = storage::readAudioCores(storage::audioCoresPath());
    prefs.audioWorkers = storage::audioWorkersFor(prefs.audioCores);
    statsFigures.audioCores.store(prefs.audioCores, std::memory_order_relaxed);  // asked before the first frame
    engine_.sampler().jobHelpers = prefs.audioWorkers;  // before the audio thread runs
    prefs.inputThru = storage::readInputThru(storage::inputThruPath());
    prefs.takeoverModes = storage::readKnobTakeover(storage::takeoverPath());
    swingAlgorithmSetting().store(storage::readSwingAlgorithm(storage::swingAlgorithmPath()) > 0 ? 1 : 0);
    prefs.usbRemote = storage::readUsbRemote(storage::usbRemotePath());
    prefs.padColors = storage::readPadColors(storage::padColorsPath());
    files.openSaveLeftovers();
}

void App::build() {
    AppSettings::systemPaths();
    prefs.autoSave = storage::readAutoSave(storage::autoSavePath());
    prefs.autoSaveDueMs = nowMs() + static_cast<std::uint32_t>(prefs.autoSave.minutes) * 60000u;
    prefs.textInput = storage::readTextInput(storage::textInputPath());
    // The name fields read the process-wide mode and letter case.
    textInputMode() = prefs.textInput.mode;
    t9Case() = prefs.textInput.t9Case;
    t9CaseChanged() = T9CaseSaver{this};
    storage::FlexBeat const flex = storage::readFlexBeat(storage::flexBeatPath());
    engine_.sampler().flexSwitch[0].store(flex.timeCorrect, std::memory_order_relaxed);
    engine_.sampler().flexSwitch[1].store(flex.loop, std::memory_order_relaxed);
    engine_.sampler().flexAmount.store(flex.mix, std::memory_order_relaxed);
    prefs.sampleEdit = storage::readSampleEdit(storage::sampleEditPath());
    prefs.sampleRecord = storage::readSampleRecord(storage::sampleRecordPath());
    // The screens and the Main screen's settings join here.
    files.loadProgressions();
    // The families' base screens; the late ones (the Main screen, the sample
    // editor) once the armed track is picked.
    stack.makeBases(host());
    if (auto* step = stack.baseAs<StepScreenA>(ScreenId::stepEdit))
        step->flexPresetName = [this](int n) { return flexBeat().presetName(n); };

    // The Main screen starts on the track with the most notes (the first one on a tie).
    std::uint32_t bestSeq = project_.sequences.empty() ? 0 : project_.sequences.front().id;
    int bestTrack = 0;
    std::size_t most = 0;
    for (Sequence const& s : project_.sequences)
        for (std::size_t t = 0; t < s.tracks.size(); ++t)
            if (s.tracks[t].events.size() > most) {
                most = s.tracks[t].events.size();
                bestSeq = s.id;
                bestTrack = static_cast<int>(t);
            }
    if (bestSeq != 0)
        play.armTrack(bestSeq, bestTrack);
    stack.makeLateBases(host());

    if (startAudio_.channels > 0 && startAudio_.frames() > 0 && ui.startSampleId == 0)
        ui.startSampleId = registerSample(project_, pool_, startAudio_, startName_);
}

void App::notify(std::string title, std::string text, std::uint32_t ms) {
    notice_ = Notice{std::move(title), std::move(text), nowMs() + ms};
}

void App::showNote(std::string text, std::uint32_t ms) {
    note_ = std::move(text);
    ui.screenUi.noteDeadlineMs = nowMs() + ms;
    if (ui.screenUi.noteDeadlineMs == 0) ui.screenUi.noteDeadlineMs = 1;  // 0 means no note
}

void App::auditionRegion(std::uint32_t sampleId, PlayRegion const& region, bool hold, float level) {
    eng([sampleId, region, hold, level](Engine& engine) {
        engine.sampler().auditionRegion(sampleId, region, hold, false, level);
    });
}

void App::stopAudition() {
    eng([](Engine& engine) { engine.sampler().stopAudition(); });
}

void App::setPreviewVolume(float level) {
    // A volume change while a preview plays publishes no project.
    engNoProject([level](Engine& engine) { engine.sampler().setAuditionLevel(level); });
}

void App::killAudition() {
    eng([](Engine& engine) { engine.sampler().killAudition(); });
}

// --- hand-off ------------------------------------------------------------------

bool App::pushCmd(Cmd const& cmd) { return engine_.pushCmd(cmd); }

void App::startAsyncEngine() {
    std::optional<Lock> hold;
    hold.emplace(locks_);
    if (engine_.asyncEngine())
        return;
    engine_.startCopies(std::make_unique<Project>(engineCopyOf(project_)),
                        std::make_unique<AudioPool::Map>(pool_.map()));
    sentParams_ = makeParams();
    engine_.setParams(sentParams_);
    locks_.edited.store(false, std::memory_order_release);
    tUiEdit = true;
}

void App::publish() {
    ReadLock hold(locks_);
    applyEngineEvents();
    locks_.edited.store(false, std::memory_order_release);
    tUiEdit = false;
    std::uint64_t const t0 = nowUs();
    lastPublishUs_ = t0;

    // The engine's copy: shared lists it only reads, its own buffers where
    // automation writes.
    auto copy = std::make_unique<Project>(engineCopyOf(project_));
    auto map = std::make_unique<AudioPool::Map>(pool_.map());
    Sampler& sampler = engine_.sampler();
    sampler.prepareFx(*copy);
    SequencerIndex index = buildSequencerIndex(*copy);
    index.fx.build(*copy, catalogueTargets());
    std::uint64_t const t1 = nowUs();
    raiseMax(locks_.copyMaxUs, t1 - t0);
    locks_.copies.fetch_add(1, std::memory_order_relaxed);

    std::unique_ptr<Project> old;
    {
        RenderLock render(locks_);
        // Automation the engine applied since the UI last took it in.
        engine_.link().forUnapplied([&](JournalRecord const& j) {
            if (Track* t = findTrackById(*copy, j.trackId)) {
                AutoEvent e;
                e.t = j.t;
                e.p = j.p;
                e.tg = j.tg;
                e.ty = j.ty;
                e.v = j.v;
                applyAutomation(*copy, *t, e, true, &index.fx, nullptr, nullptr, nullptr, nullptr);
            }
        });
        old = engine_.swapCopy(std::move(copy), std::move(map), index);
    }
    std::uint64_t const t2 = nowUs();
    raiseMax(locks_.swapMaxUs, t2 > t1 ? t2 - t1 : 0);
    old.reset();  // outside the engine mutex, with the old index
    // Instances the audio side let go of, and instruments nobody took, go here on the UI thread.
    sampler.freeStopped();
    sampler.readyInsts.clear();
}

void App::flushToEngine() {
    ReadLock hold(locks_);
    applyEngineEvents();
    bool const async = engine_.asyncEngine();
    if (async && locks_.edited.load(std::memory_order_acquire) && nowUs() - lastPublishUs_ > kPublishGapUs - 1)
        publish();
    // Sampler: without the audio thread the engine plays the App's own project; edits reach it here.
    if (!async && locks_.edited.load(std::memory_order_acquire)) {
        locks_.edited.store(false, std::memory_order_release);
        engine_.followSongTempo();
        Sampler& sampler = engine_.sampler();
        sampler.prepareFx(project_);
        sampler.syncFx(project_, engine_.sequencer().currentBpm());
        sampler.freeStopped();
        sampler.readyInsts.clear();
    }
    sendParams();
    engine_.link().feedOverflow();
    // A retired map is free once the audio side has finished a pass after the swap.
    engine_.link().freeRetired();
    if (status().state != 2)
        takeList_.clear();
    padKeys.refreshFastPads();
}

EngineParams App::makeParams() const {
    EngineParams p;
    p.armedSequenceId = ui.currentSequenceId;
    p.armedTrack = ui.currentTrack;
    // The program picked on the program screens plays only while one of them is the base screen.
    bool const programScreen = stack.baseGroup() == ModeGroup::program;
    p.chosenProgramId = programScreen ? ui.chosenProgramId : 0;
    for (std::size_t i = 0; i < 80; ++i)
        p.qlinkValues[i] = ui.qlinkValues[i] < 0 ? 255 : static_cast<std::uint8_t>(ui.qlinkValues[i] & 0xFF);
    p.qlinkBank = ui.qlinkBank;
    p.sliderRoute = ui.qlinkMode ? 255 : 17;
    p.noMainScreen = 1;
    p.tcStrength = 1.0f;
    if (mainScreen())
        p.noMainScreen = 0;  // the timing-correct and note-repeat block comes from it in padParams
    p.midi = prefs.midiConfig;
    p.recordInput = static_cast<std::uint8_t>(prefs.sampleRecord.input / 3);
    bool const armed = sampleRecArmed.load(std::memory_order_relaxed);
    p.sampleRecArmed = armed ? 1 : 0;
    int const group = prefs.sampleRecord.input / 3;
    // AUTO plays the input through while a take is armed or running.
    int const taking = sampling.recorder().state;
    bool const monitorOn =
        armed && (prefs.sampleRecord.monitor == 2 ||
                  (prefs.sampleRecord.monitor == 1 && (taking == SampleRecorder::kArmed || taking == SampleRecorder::kRecording)));
    p.monitoring = monitorOn || (prefs.inputThru && group != 2 && group != 3) ? 1 : 0;
    if (Sequence const* s = project_.findSequence(ui.currentSequenceId))
        if (ui.currentTrack >= 0 && static_cast<std::size_t>(ui.currentTrack) < s->tracks.size())
            p.armedProgramId = s->tracks[static_cast<std::size_t>(ui.currentTrack)].program;
    p.eraseMask[0] = ui.eraseMask[0];
    p.eraseMask[1] = ui.eraseMask[1];
    p.recState = ui.recArmed ? (ui.recArmKind ? 1 : 2) : 0;
    padParams(p);
    return p;
}

void App::sendParams() {
    EngineParams const p = makeParams();
    if (p == sentParams_)
        return;
    if (!engine_.asyncEngine()) {
        sentParams_ = p;
        engine_.setParams(p);
        return;
    }
    if (pushCmd(Cmd([p](Engine& engine) { engine.setParams(p); })))
        sentParams_ = p;
}

}  // namespace orvl

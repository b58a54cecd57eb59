// One frame of the main loop: whether one is needed, the UI thread's
// housekeeping before it is painted, and the screenshots of texts that did
// not fit. Main thread.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <set>
#include <string>

#include <juce_graphics/juce_graphics.h>

#include "app/App.h"
#include "platform/Power.h"
#include "plugins/Notices.h"
#include "sequencer/TimeGrid.h"
#include "ui/TextFit.h"
#include "ui/Theme.h"

namespace orvl {

namespace {

// A deadline of the wrapping 32-bit counter still ahead. By the signed
// difference: a plain comparison loses a deadline set just before the wrap.
bool ahead(std::uint32_t deadline, std::uint32_t now) { return static_cast<std::int32_t>(deadline - now) > 0; }

}  // namespace

bool App::passing(std::uint32_t now) const {
    if (IScreen const* top = stack.top(); top && top->animating()) return true;
    if (notice_ && ahead(notice_->deadlineMs, now)) return true;
    if (note_ && ui.screenUi.noteDeadlineMs != 0 && ahead(ui.screenUi.noteDeadlineMs, now)) return true;
    // The held push's label comes a quarter second after the press, with no input to draw it.
    if (ui.heldKeys.encoderHeld && !ui.heldKeys.pushTurned && now - ui.heldKeys.pushDownMs < 250) return true;
    return ui.themePick.themePicking ||
           (!ui.themePick.themePickName.empty() && ui.themePick.themePickUntil != 0 && ahead(ui.themePick.themePickUntil, now));
}

bool App::wantsRedraw() const {
    ReadLock hold(const_cast<AppLocks&>(locks_));
    // The frame after a passing thing ends takes it off the display; without it
    // the last picture would stay until the next input.
    if (passingDrawn_ || passing(nowMs())) return true;
    if (ui.screenUi.repaintWanted) return true;
    // A start or stop, and a move of the engine while stopped (time code, a song
    // position pointer, a song's end), are on screen in the next frame; a unit
    // standing still draws none. While it plays, the screens that show the
    // position ask for their frames themselves.
    if (drawnPlace_.drawn) {
        EngineStatus const& st = status();
        if (st.state != drawnPlace_.state ||
            (st.state == 0 && (st.position != drawnPlace_.position || st.currentSequenceId != drawnPlace_.sequenceId)))
            return true;
    }
    if (!engine_.link().events.empty()) return true;
    if (engine_.asyncEngine() && locks_.edited.load(std::memory_order_acquire)) return true;
    if (engine_.programChangeRequest.load(std::memory_order_relaxed) >= 0) return true;
    if (ui.recArmed && status().state == 2) return true;
    if (!stack.overlay && !pendingMessages_.empty()) return true;
    return files.autoSaveRunning() || autoSaveDue() || files.leftoversCheckDue();
}

void App::renderFrame(juce::Graphics& g, int w, int h) {
    {
        ReadLock hold(locks_);
        if (ui.recArmed && status().state == 2)
            undoBegin("Record Events", undoKey(UndoInput::kButton, 0), true);
        applyEngineEvents();
        if (status().state != 2) takeList_.clear();

        // A program change from MIDI selects a sequence on the Main screen.
        int const change = engine_.programChangeRequest.exchange(-1);
        bool const hasMain = stack.baseOf(ScreenId::main) != nullptr;
        MainLink* const link = hasMain ? mainLink() : nullptr;
        if (change >= 0 && link) {
            Lock edit(locks_);
            if (change < static_cast<int>(project_.sequences.size()) && change != link->sequenceIndex())
                link->selectSequence(change, 0);
        }

        EngineStatus const& drawn = status();
        drawnPlace_ = {true, drawn.state, drawn.position, drawn.currentSequenceId};

        // The Main screen's position, held while a locate waits for the engine.
        if (hasMain) {
            EngineStatus const& st = drawn;
            double const position = st.position < 0 ? 0.0 : st.position;
            bool hold = false;
            if (ui.screenUi.pendingLocate >= 0) {
                if (st.state == 0) {
                    if (static_cast<std::int64_t>(position) != ui.screenUi.pendingLocate && ++ui.screenUi.locateWaitFrames <= 60)
                        hold = true;
                    else
                        ui.screenUi.pendingLocate = -1;
                } else {
                    ui.screenUi.pendingLocate = -1;
                }
            }
            if (!hold && link) {
                int const note = link->noteIndex();
                double const step = note >= 1 && note < kTimeCorrectChoices ? std::floor(position / timeCorrectTicks(note)) : position;
                link->setPosition(position, step);
            }
        }

        if (std::any_of(project_.programs.begin(), project_.programs.end(),
                        [](Program const& p) { return !p.padColorsOn; })) {
            Lock edit(locks_);
            for (Program& program : project_.programs) {
                if (program.padColorsOn) continue;
                if (prefs.padColors.stored) {
                    program.universal = prefs.padColors.universal;
                    program.color = prefs.padColors.color;
                    for (std::size_t i = 0; i < program.padColor.size(); ++i) program.padColor[i] = prefs.padColors.pads[i];
                    program.hit = prefs.padColors.hit;
                    program.unused = prefs.padColors.unused;
                    program.follow = prefs.padColors.follow;
                } else {
                    program.universal = true;
                    program.color = theme().pads;
                    program.padColor.fill(0);
                    program.hit = theme().padHit;
                }
                program.padColorsOn = true;
            }
        }

        // Input capture runs while a recording screen is up, drained into the recorder once a frame.
        IScreen* const top = stack.top();
        bool const capturing = top && (top->id() == ScreenId::sampleRecord || top->id() == ScreenId::keepSample);
        if (sampleRecArmed.exchange(capturing, std::memory_order_acq_rel) && !capturing) endSampleCapture();
        if (capturing) sampling.recorder().drain();

        if (top) top->tick();
        if (IScreen* const sample = stack.baseOf(ScreenId::sampleEdit); sample && sample != top && sample->animating())
            sample->tick();

        if (!engine_.asyncEngine()) {
            {
                RenderLock engine(locks_);
                engine_.sampler().prepareFx(project_);
                engine_.sampler().syncFx(project_, engine_.sequencer().currentBpm());
            }
            engine_.sampler().freeStopped();
        } else if (locks_.edited.load(std::memory_order_acquire) && nowUs() - lastPublishUs_ > 19999) {
            publish();
        }
        sendParams();
        engine_.link().feedOverflow();

        // A retired map goes once the engine finished a pass after the swap and
        // every voice that could read it has ended.
        EngineStatus const& st = status();
        engine_.link().freeRetired(st);

        files.rebootHoldsTick();
        files.autoSaveTick();
        files.leftoversTick();

        if (!ui.screenUi.powerOffPending) {
            if (!shutdownAsked()) ui.screenUi.powerOffCancel = false;
        } else if (!files.saveInProgress()) {
            ui.screenUi.powerOffPending = false;
            if (ui.screenUi.powerOffCancel) {
                ui.screenUi.powerOffCancel = false;
                document.shuttingDown = false;
                notice_ = Notice{};
            } else {
                Power::requestShutdown();
            }
        }

        for (FxNotice const& n : printFxNotices())
            showMessage("PLUGIN STOPPED", n.name + (n.badAudio ? " was stopped: it put out bad audio."
                                                              : " was stopped: the unit couldn't keep up with it."));
        // After this frame's own messages, which queue behind those waiting:
        // the one taken out is drawn before anything can replace it.
        if (!stack.overlay)
            if (std::optional<PendingMessages::Message> const next = pendingMessages_.take())
                openMessage(next->title, next->text);

        if (ui.screenUi.frameCount++ % 12 == 0) {
            std::uint64_t bytes = 0;
            for (auto const& [id, audio] : pool_.map())
                if (audio) bytes += audio->data.size() * sizeof(float);
            ui.screenUi.sampleBytes = bytes;
        }
        statsFigures.audioCores.store(prefs.audioCores, std::memory_order_relaxed);
        statsFigures.sampleBytes.store(ui.screenUi.sampleBytes, std::memory_order_relaxed);

        settings.flushSettings(false);

        if (prefs.metroPending) {
            prefs.metroPending = false;
            settings.sendMetro();
        }
        fastPadsOn.store(padKeys.padRouteFast() ? 1 : 0, std::memory_order_release);

        passingDrawn_ = passing(nowMs());
    }
    paint(g, w, h);
}

std::string& App::fitShotsFolder() {
    static std::string folder = [] {
        char const* const env = std::getenv("ORVL_FIT_SHOTS");
        return std::string(env ? env : "");
    }();
    return folder;
}

void App::render(juce::Graphics& g, int w, int h) {
    std::string const& folder = fitShotsFolder();
    if (folder.empty()) {
        renderFrame(g, w, h);
        return;
    }
    static std::set<std::string> saved;
    fitTextCuts().clear();
    juce::Image image(juce::Image::ARGB, w, h, true);
    {
        juce::Graphics ig(image);
        renderFrame(ig, w, h);
    }
    g.drawImageAt(image, 0, 0);
    std::vector<std::string> fresh;
    for (std::string const& cut : fitTextCuts())
        if (!saved.count(cut)) fresh.push_back(cut);
    if (fresh.empty()) return;
    if (ui.screenUi.paintShown.notice) {
        // The notice would cover the text that was cut: the shot is taken without it.
        image.clear(image.getBounds(), juce::Colours::transparentBlack);
        ui.screenUi.noticeHidden = true;
        {
            juce::Graphics ig(image);
            paint(ig, w, h);
        }
        ui.screenUi.noticeHidden = false;
    }
    for (std::string const& cut : fresh) {
        if (!saved.insert(cut).second) continue;
        std::string const name = "fit_" + std::to_string(saved.size()) + ".png";
        std::filesystem::path const file = std::filesystem::path(folder) / name;
        std::error_code ec;
        std::filesystem::remove(file, ec);
        juce::File out(juce::String(file.string()));
        juce::PNGImageFormat png;
        auto stream = out.createOutputStream();
        if (!stream || !png.writeImageToStream(image, *stream)) continue;  // skipped; the frame is shown anyway
        stream.reset();
        if (std::FILE* index = std::fopen((std::filesystem::path(folder) / "index.txt").c_str(), "a")) {
            std::fprintf(index, "%s | %s\n", name.c_str(), cut.c_str());
            std::fclose(index);
        }
    }
}

}  // namespace orvl

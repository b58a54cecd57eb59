/*
 * Asks for a sequence or song, then renders it to the preview file on a thread while a modal
 * screen shows the progress. openSavePreview builds the overlay, whose DO IT calls
 * startSavePreview; that checks the choice against the project as it is by then and pushes the
 * screen. The constructor copies the project and pool under the UI lock and starts the thread,
 * which reports through job_. Its atomic flags carry cancel and done across the threads, and tick,
 * on seeing the end, joins the thread before it reads the plain result fields.
 */
#include "screens/sample/PreviewRenderScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <system_error>
#include <utility>

#include <juce_graphics/juce_graphics.h>

#include "model/Project.h"
#include "screens/DiskJob.h"
#include "screens/ScreenHost.h"
#include "screens/sample/SampleRecorder.h"
#include "sequencer/TimeBase.h"
#include "ui/Bands.h"
#include "ui/Dialog.h"
#include "ui/Overlay.h"

namespace orvl {

// Rounds before splitting, so the seconds cannot show as 60: 3969000 frames at 44100 are 90 s,
// "1:30", and 119.6 s become "2:00". There is no hours part; an hour reads "60:00".
std::string previewLengthText(std::uint64_t frames, std::int32_t rate) {
    double const seconds = static_cast<double>(frames) / static_cast<double>(rate > 0 ? rate : 1);
    auto const whole = static_cast<long long>(std::llround(seconds));
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d", static_cast<int>(whole / 60), static_cast<int>(whole % 60));
    return text;
}

PreviewRenderScreenA::PreviewRenderScreenA(ProjectHost& host, NavHost& nav, IScreen& below, int songIndex,
                                           std::uint32_t sequenceId, std::string path, std::string label,
                                           PreviewRenderCalls* calls)
    : nav_(nav), below_(below) {
    job_.path = std::move(path);
    job_.name = std::move(label);
    PreviewSource source;
    {
        // The hold covers just the copying, so project, mute type and pool belong to one moment;
        // the steps after it work on the copies without the lock.
        ProjectHost::UiHold hold(host);
        source.project = host.project();
        if (calls) {
            job_.rate = static_cast<std::int32_t>(calls->rate());
            source.muteType = calls->muteType();
            source.flex = calls->flex();
            source.flexPatterns = calls->flexPatterns();
        }
        source.pool = std::make_shared<AudioPool const>(host.pool());
    }
    // songForSequence is given the copied project, so the user's own songs stay as they are; the
    // render then plays song 0 of that copy.
    if (songIndex < 0) {
        songForSequence(source.project, sequenceId);
        songIndex = 0;
    }
    source.song = songIndex;
    // songSeconds also fills tempo_, so it has to run before the tempo is handed to the source.
    // The frame count is rounded down: 2.5 s at 44100 give 110250.
    double const seconds = songSeconds(source.project, songIndex, &tempo_);
    source.tempo = tempo_;
    expectedFrames_ = static_cast<unsigned long>(std::floor(static_cast<double>(job_.rate) * seconds));
    source.expectedFrames = expectedFrames_;
    // The lambda takes the source over but reaches job_ through this, so the screen must outlive
    // the thread, and whatever the thread reads has to be set before this point. A thread that
    // cannot be created throws std::system_error, which would otherwise escape the constructor.
    try {
        thread_.start(
            "preview render",
            [this, s = std::move(source)](ScreenJob&, ScreenJob::Outcome&) mutable { previewRender(job_, s); },
            ScreenJob::Priority::inherited);
    } catch (std::system_error const&) {
        job_.done.store(true, std::memory_order_release);  // no thread: a failed render
    }
}

PreviewRenderScreenA::~PreviewRenderScreenA() {
    // Cancel is raised first so that the join need not wait for a full render. After a normal end
    // tick has already joined, and this join is then a second one.
    job_.cancel.store(true, std::memory_order_release);
    thread_.join();
}

// Only raises the flag; the screen stays up until tick sees that the thread has ended.
void PreviewRenderScreenA::softKey(int key, bool) {
    if (key == 0)
        job_.cancel.store(true, std::memory_order_release);
}

void PreviewRenderScreenA::tick() {
    // Only the top screen may be popped: a render under another screen waits for it.
    // A render that threw ends without its done flag: it failed.
    bool const done = job_.done.load(std::memory_order_acquire) || thread_.finished();
    if (!done || nav_.topScreen() != this)
        return;
    NavHost& nav = nav_;  // this screen is gone after the pop
    thread_.join();
    // Everything the messages need is copied to locals here, because job_ goes away with the
    // screen in popScreen. The plain fields are read after the join, when the thread can no longer
    // write them.
    bool const cancelled = job_.cancel.load(std::memory_order_acquire);
    bool const written = job_.result;
    bool const lowMemory = job_.outOfMemory.load(std::memory_order_acquire);
    std::uint64_t const frames = job_.framesWritten;
    std::int32_t const rate = job_.rate;
    std::string const label = job_.name;
    std::string const why = job_.error;
    nav.popScreen();  // destroys this screen
    // Tested before the result, so a CANCEL pressed just after the file was finished also ends
    // without a message.
    if (cancelled)
        return;
    if (written) {
        if (IScreen* top = nav.topScreen(); top && top->id() == ScreenId::projectWindow)
            nav.popScreen();
        nav.notify("Preview saved", label + " · " + previewLengthText(frames, rate));
    } else if (lowMemory) {
        nav.markSaveFailed();
        nav.showMessage("LOW MEMORY", mem::kRecordMsg);
    } else {
        nav.markSaveFailed();
        nav.showMessage("SAVE PREVIEW", failedText("Save preview", why));
    }
}

void PreviewRenderScreenA::draw(juce::Graphics& g, int w, int h, bool, bool editing) {
    // The screen below is painted first and the labels and progress box go over it, so it has to
    // stay alive as long as this one.
    below_.draw(g, w, h, false, editing);
    drawSoftKeyLabels(g, w, "CANCEL", "", "");
    int const y = dlg::frame(g, "Saving preview", w, h);
    dlg::progress(g, y, job_.progress.load(std::memory_order_relaxed));
}

// --- SAVE PREVIEW ---------------------------------------------------------------------------------------------

void openSavePreview(ProjectHost& host, NavHost& nav, TransportHost& transport, PreviewRenderCalls* calls) {
    Project const& project = host.project();
    if (host.projectPath().empty()) {
        nav.showMessage("SAVE PREVIEW", "Save the project first.");
        return;
    }
    if (!nav.topScreen())
        return;
    // Project indices of the songs that have a step before their end. The song row counts within
    // this list: if song 0 is empty and 1 and 2 are not, the list is {1, 2} and row 0 means song
    // 1.
    std::vector<int> songs;
    for (std::size_t i = 0; i < project.songs.size(); ++i) {
        Song const& s = project.songs[i];
        if (!s.steps.empty() && s.steps.front().rep != SongStep::kEnd)
            songs.push_back(static_cast<int>(i));
    }
    if (project.sequences.empty()) {
        nav.showMessage("SAVE PREVIEW", "There is no sequence to play.");
        return;
    }
    OverlayModel m;
    m.title = "SAVE PREVIEW";
    std::vector<std::string> sources{"Sequence"};
    if (!songs.empty())
        sources.push_back("Song");
    OverlayField from = listRow("from", "From", std::move(sources), 0);
    from.allowNone = false;
    m.fields.push_back(std::move(from));

    std::vector<std::string> sequences;
    int shown = 0;
    std::uint32_t const current = transport.status().currentSequenceId;
    for (std::size_t i = 0; i < project.sequences.size(); ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%d ", static_cast<int>(i) + 1);
        sequences.push_back(number + project.sequences[i].name);
        // Preselects the current sequence; if its id is not in the project, the first row stays
        // selected.
        if (project.sequences[i].id == current)
            shown = static_cast<int>(i);
    }
    OverlayField seq = listRow("seq", "Sequence", std::move(sequences), shown);
    seq.allowNone = false;
    seq.shownWhen = [](OverlayModel const& model) { return model.listIndex("from") <= 0; };
    m.fields.push_back(std::move(seq));

    if (!songs.empty()) {
        std::vector<std::string> names;
        for (int i : songs) {
            char number[16];
            std::snprintf(number, sizeof number, "%02d ", i + 1);
            names.push_back(number + project.songs[static_cast<std::size_t>(i)].name);
        }
        OverlayField song = listRow("song", "Song", std::move(names), 0);
        song.allowNone = false;
        song.shownWhen = [](OverlayModel const& model) { return model.listIndex("from") != 0; };
        m.fields.push_back(std::move(song));
    }
    m.softKeys = {"CANCEL", "", "DO IT"};
    m.setFocusFirst();
    // The song list is captured by value, since it must outlive this function for DO IT to
    // translate the row.
    nav.openOverlay(std::move(m), [songs, calls, &host, &nav](OverlayModel const& model) {
        startSavePreview(host, nav, calls, model, songs);
    });
}

void startSavePreview(ProjectHost& host, NavHost& nav, PreviewRenderCalls* calls, OverlayModel const& model,
                      std::vector<int> const& songs) {
    // Held to the end because project is read by reference. The screen's constructor takes the
    // hold again, so holds have to nest.
    ProjectHost::UiHold hold(host);
    IScreen* const below = nav.topScreen();
    if (!below)
        return;
    std::string const file = host.projectPath();
    if (file.empty()) {
        nav.showMessage("SAVE PREVIEW", "Save the project first.");
        return;
    }
    std::string const path = projectPreviewPath(file);
    Project const& project = host.project();
    if (model.listIndex("from") > 0) {
        // A negative index falls back to the first row. The checks that follow are needed because
        // the project may have lost songs while the overlay was open.
        auto const pick = static_cast<std::size_t>(std::max(model.listIndex("song"), 0));
        if (pick >= songs.size() || songs[pick] < 0 || static_cast<std::size_t>(songs[pick]) >= project.songs.size())
            return;
        Song const& song = project.songs[static_cast<std::size_t>(songs[pick])];
        for (SongStep const& step : song.steps) {
            if (step.rep == SongStep::kEnd)
                break;
            if (step.rep == SongStep::kHold) {
                nav.showMessage("SAVE PREVIEW", "The song has a HOLD step.");
                return;
            }
        }
        // The sequence id 0 is ignored here, as the song index is not negative; the call at the
        // end passes -1 to choose the sequence instead.
        nav.pushScreen(
            std::make_unique<PreviewRenderScreenA>(host, nav, *below, songs[pick], 0, path, song.name, calls));
        return;
    }
    auto const pick = static_cast<std::size_t>(std::max(model.listIndex("seq"), 0));
    if (pick >= project.sequences.size())
        return;
    Sequence const& sequence = project.sequences[pick];
    nav.pushScreen(
        std::make_unique<PreviewRenderScreenA>(host, nav, *below, -1, sequence.id, path, sequence.name, calls));
}

}  // namespace orvl

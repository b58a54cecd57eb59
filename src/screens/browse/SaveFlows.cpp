/*
 * Opens the save screens by filling a SaveRequest for the shared screen, and carries out the
 * program save. openProgramSave builds the request for the armed program, and its save callback
 * leads to saveProgram, which copies the project and pool and hands the writing to a disk job. The
 * job's end either reports the failure and leaves the screen up, or remembers the folder, closes
 * the screen and tells the outcome. The list of format codes ties both halves together: the
 * screen's format index is an index into it, so its order must not change in between.
 * addSaveScreens registers the openers.
 */
#include "screens/browse/SaveFlows.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <utility>

#include "screens/DiskJob.h"
#include "screens/ScreenHost.h"
#include "screens/browse/BrowseScreens.h"
#include "screens/browse/ProjectWindow.h"
#include "screens/browse/SaveSamplePick.h"
#include "screens/browse/SaveScreen.h"
#include "screens/sequence/MainSave.h"
#include "settings/Storage.h"

namespace orvl {

namespace fs = std::filesystem;

namespace {

// Adds a plain "s" unless n is 1: 1 gives "1 pad", 0 gives "0 pads".
std::string counted(int n, char const* one) {
    std::string text = std::to_string(n) + " " + one;
    if (n != 1)
        text += "s";
    return text;
}

// The FORMAT field's short names; the outcome texts use the display names.
std::string fieldLabelOf(ProgramFormat code) {
    return code == ProgramFormat::Mpc1000 ? "MPC1000" : programFormatName(code);
}

}  // namespace

std::vector<ProgramFormat> programSaveCodes(Program const& program) {
    if (program.type == ProgramType::Keygroup)
        return {ProgramFormat::Xpm};
    return {ProgramFormat::Xpm, ProgramFormat::Mpc2000xl, ProgramFormat::Mpc3000, ProgramFormat::Mpc1000};
}

// Needs at least one count above zero, which saveProgram checks first; otherwise the sentence
// would begin with a blank.
std::string programLeftOutText(int pads, int layers, ProgramFormat format) {
    std::string text;
    if (pads > 0)
        text += counted(pads, "pad");
    if (pads > 0 && layers > 0)
        text += ", ";
    if (layers > 0)
        text += counted(layers, "layer");
    return text + " left out (" + programFormatName(format) + ").";
}

void openProgramSave(ScreenHost& host) {
    ScreenHost::UiHold hold(host);
    Program const* program = host.armedProgram();
    if (!program) {
        host.showMessage("SAVE", "This track has no program.");
        return;
    }
    if (program->type != ProgramType::Drum && program->type != ProgramType::Keygroup) {
        host.showMessage("SAVE", "Only drum and keygroup programs can be saved.");
        return;
    }
    std::vector<ProgramFormat> const codes = programSaveCodes(*program);
    SaveRequest r;
    r.extensions = {".xpm", ".pgm"};
    // Filled in the order of `codes`, so a format's index in the request is also its index in that
    // list.
    for (ProgramFormat code : codes)
        r.formats.push_back({fieldLabelOf(code), programFormatExt(code), code == ProgramFormat::Xpm ? 251 : 16});
    r.name = program->name;
    r.nameTitle = "Program Name";
    r.startFolder = programStartDir(host);
    // Returns the index of the existing file's format among those offered, or -1 if it is not
    // offered. A file found to be Mpc3000 gives 2 for a drum program and -1 for a keygroup. The
    // list is captured by value because the callback is used after this function has returned.
    r.formatOfFile = [codes](std::string const& path) {
        ProgramFormat const found = sniffProgramFile(path);
        for (std::size_t i = 0; i < codes.size(); ++i)
            if (codes[i] == found)
                return static_cast<int>(i);
        return -1;
    };
    // The callback keeps the id rather than the pointer, as the program may be gone by the time
    // the user saves; saveProgram looks it up again.
    std::uint32_t const id = program->id;
    r.save = [&host, id, codes](std::string const& path, unsigned long index) {
        saveProgram(host, id, codes, path, index);
    };
    openSaveScreen(host, host, ScreenId::programSave, std::move(r));
}

void saveProgram(ScreenHost& host, std::uint32_t programId, std::vector<ProgramFormat> const& codes,
                 std::string const& path, unsigned long index) {
    ScreenHost::UiHold hold(host);
    // Both values come from a screen opened earlier, so the program may no longer exist; the index
    // is checked before it is used on the list.
    if (!host.project().findProgram(programId) || index >= codes.size()) {
        host.showMessage("SAVE", failedText("Save", ""));
        return;
    }
    ProgramFormat const code = codes[index];
    // The job works on copies made under the hold, so edits made while it runs do not reach the
    // program being written.
    auto const copy = std::make_shared<Project const>(host.project());
    auto const pool = std::make_shared<AudioPool const>(host.pool());
    // Shared by both callbacks: the work fills it in and the end reads the left-out counts, which
    // the job's own bool and error text cannot carry.
    auto const result = std::make_shared<ProgramSaveResult>();
    auto work = [copy, pool, result, programId, path, code, write = host.kept<ProgramFiles>().write](
                    std::atomic<float>& progress, std::string& error) {
        // Looked up in the copy, so that the program and the project handed to the writer belong
        // together.
        Program const* p = copy->findProgram(programId);
        if (!p) {
            error.clear();
            return false;
        }
        *result = write(*copy, *p, *pool, path, code);
        progress.store(1.0f, std::memory_order_relaxed);
        error = result->error;
        return result->ok;
    };
    auto done = [&h = host, result, path, code](bool ok, std::string const& error) {
        ScreenHost::UiHold lock(h);
        if (!ok) {
            h.showMessage("SAVE", failedText("Save", error));  // the save screen stays for another try
            return;
        }
        // Set after a successful write, so a failed try does not change where the next browser
        // starts.
        h.kept<BrowseMemory>().programFolder = fs::path(path).parent_path().string();
        // The user may have moved to another screen meanwhile; without the id check that one would
        // be popped instead.
        if (IScreen* top = h.topScreen(); top && top->id() == ScreenId::programSave)
            h.popScreen();
        // Pads or layers left out call for a message; a complete save gets just a brief notice
        // with the file's stem.
        if (result->padsLeftOut > 0 || result->layersLeftOut > 0)
            h.showMessage("PROGRAM SAVED", programLeftOutText(result->padsLeftOut, result->layersLeftOut, code));
        else
            h.notify("Program saved", fs::path(path).stem().string(), 1500);
    };
    host.runDiskJob("Saving program", std::move(work), std::move(done));
}

void addSaveScreens(ScreenRegistry& registry, ProjectWindowCalls* window, SampleAuditionCalls* audition) {
    // Both requests open the same way, so each handler captures its key's id to tell the save
    // screen which one it serves.
    for (OpenKey<SaveRequest> key : {kOpenProjectSave, kOpenSampleSave})
        registry.add(key, [id = key.id](ScreenHost& host, OpenArgs const&, SaveRequest const& r) {
            openSaveScreen(host, host, id, r);
        });
    // Opened without a request: the project's Save As.
    if (window)
        registry.set(ScreenId::projectSave,
                     [window](ScreenHost& host, OpenArgs const&) { openProjectSaveAs(host, *window); });
    registry.set(ScreenId::programSave, [](ScreenHost& host, OpenArgs const&) { openProgramSave(host); });
    registry.set(ScreenId::projectWindow,
                 [window](ScreenHost& host, OpenArgs const&) { openProjectWindow(host, window); });
    registry.set(ScreenId::saveSamplePick, [audition](ScreenHost& host, OpenArgs const&) {
        // Checked before the push, so a modal screen on top keeps its place and the call does
        // nothing.
        if (IScreen* top = host.topScreen(); top && top->modal())
            return;
        host.pushScreen(std::make_unique<SaveSamplePickScreenA>(host, audition));
        host.setEditing(false);
    });
    registry.add(kOpenSequenceSave, [](ScreenHost& host, OpenArgs const&, SequenceSaveRequest const& request) {
        SequenceSaveRequest const* s = &request;
        SaveRequest r;
        r.extensions = {".sxq", ".mid", ".seq"};
        // The order is kept, because the request's own callbacks get and return an index into
        // these formats.
        for (SeqSaveFormat const& f : s->formats)
            r.formats.push_back({f.label, seqFormatExt(f.format), f.nameWidth});
        r.name = s->name;
        r.nameTitle = s->nameTitle;
        r.startFolder = s->startFolder;
        // The sequence request judges a file by name alone, so "/songs/Intro.mid" reaches it as
        // "Intro.mid". Without such a function the field stays unset.
        if (s->formatOfFile)
            r.formatOfFile = [guess = s->formatOfFile](std::string const& path) {
                return guess(fs::path(path).filename().string());
            };
        if (s->save)
            r.save = s->save;
        openSaveScreen(host, host, ScreenId::sequenceSave, std::move(r));
    });
}

}  // namespace orvl

/*
 * Asks where a mixdown should go and delivers it there. The first screen leads to the folder step,
 * to the pad screen or straight to the render with a pool completion; the pad screen collects one
 * pad per entry and then starts the render too. Audio reaches the project only in the completions,
 * which run after rendering. They copy what they captured, close the workflow and only then
 * register samples, since closing can destroy the screen that owns them. Names, pads and results
 * are matched by index, so their order must stay that of plan.stemNames.
 */
#include "screens/sample/ResamplePlaceScreen.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <utility>

#include "screens/ScreenHost.h"
#include "screens/ScreenRegistry.h"
#include "settings/Storage.h"
#include "ui/Overlay.h"
#include "ui/Page.h"

namespace orvl {

namespace {

// An empty stem name marks the full mix.
std::string stemLabel(std::string const& stem) { return stem.empty() ? "Mixdown" : stem; }

// Needs a separator right after the root, so "/card2/a" is not under "/card". The root itself and
// an empty root do not count.
bool under(std::string const& path, std::string const& root) {
    return !root.empty() && path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
           (root.back() == '/' || path[root.size()] == '/');
}

}  // namespace

// For a plan "Song" with the stems "" and "Drums" the names are "Song" and "Song Drums".
std::vector<std::string> resampleResultNames(ResamplePlan const& plan) {
    std::vector<std::string> names;
    for (std::string const& stem : plan.stemNames)
        names.push_back(stem.empty() ? plan.name : plan.name + " " + stem);
    return names;
}

// Tries the Samples home first, then the project's own folder, then a storage root.
std::string resampleStartFolder(std::string const& projectPath) {
    std::string folder = storage::homePath(storage::loadHome(storage::HomeKind::Samples));
    if (folder.empty() && !projectPath.empty())
        folder = std::filesystem::path(projectPath).parent_path().string();
    if (folder.empty())
        folder = under(projectPath, storage::externalRoot()) ? storage::externalRoot() : storage::internalRoot();
    return folder;
}

void closeResampleWorkflow(NavHost& host) {
    // Until a pop changes nothing: the stack is empty and the base screen shows.
    for (;;) {
        // Kept for comparing addresses only: after the pop the screen may be gone, so it must not
        // be dereferenced.
        IScreen const* before = host.topScreen();
        host.popScreen();
        if (host.topScreen() == before)
            break;
    }
    host.goTo(ScreenId::main);
}

ResampleCompletion resamplePoolCompletion(ProjectHost& project, NavHost& nav, std::vector<std::string> names) {
    return [&project, &nav, kept = std::move(names)](std::vector<SampleAudio>& results) {
        std::vector<std::string> const names = kept;  // closing may destroy the screen that holds this
        closeResampleWorkflow(nav);
        Project& p = project.project();
        std::string first;
        // Guards against a render that brings fewer results than there are names.
        std::size_t const count = std::min(names.size(), results.size());
        for (std::size_t i = 0; i < count; ++i) {
            // Made unique inside the loop, after the earlier entries are registered, so two
            // entries of the same name do not clash.
            std::string const name = uniqueSampleName(p, names[i]);
            if (i == 0)
                first = name;
            registerSample(p, project.pool(), std::move(results[i]), name);
        }
        project.markEdited();
        nav.notify("Mixed down", count == 1 ? first
                                            : "Mixdown and " + std::to_string(count - 1) + " stems in the sample pool");
    };
}

ResampleCompletion resamplePadCompletion(ProjectHost& project, NavHost& nav, std::vector<std::int32_t> pads,
                                         std::uint32_t program, std::vector<std::string> names) {
    return [&project, &nav, keptPads = std::move(pads), keptProgram = program,
            kept = std::move(names)](std::vector<SampleAudio>& results) {
        std::vector<std::int32_t> const pads = keptPads;  // closing may destroy the screen that holds this
        std::vector<std::string> const names = kept;
        std::uint32_t const program = keptProgram;
        // Noted before the workflow closes and looked up again after it. If the program is missing
        // at either point, nothing is registered and no notice appears.
        bool const there = project.project().findProgram(program) != nullptr;
        closeResampleWorkflow(nav);
        Project& p = project.project();
        Program* prog = there ? p.findProgram(program) : nullptr;
        if (!prog)
            return;
        std::size_t const count = pads.size();
        for (std::size_t i = 0; i < count && i < results.size() && i < names.size(); ++i) {
            std::uint32_t const id =
                registerSample(p, project.pool(), std::move(results[i]), uniqueSampleName(p, names[i]));
            // Fetched again after registerSample has changed the project, not carried over from
            // the last round. An entry whose pad is out of range still has its sample in the pool.
            prog = p.findProgram(program);
            if (!prog || pads[i] < 0 || pads[i] > 127)
                continue;
            // The whole pad is replaced by a new one with a single layer, so its earlier settings
            // go as well.
            Pad fresh;
            Layer layer;
            layer.sample = id;
            layer.sliceN = -1;
            fresh.layers.push_back(layer);
            prog->pads[static_cast<std::size_t>(pads[i])] = std::move(fresh);
        }
        project.markEdited();
        nav.notify("Mixed down", count == 1 && !names.empty() ? names[0] + " on " + padName(pads[0])
                                                              : "Mixdown and " + std::to_string(count - 1) +
                                                                    " stems on pads");
    };
}

// The choice is the row index in draw(): 0 Disk, 1 Pad, 2 Sample Pool. next() branches on the same
// numbers, so the three places must change together.
ResamplePlaceScreenA::ResamplePlaceScreenA(ScreenHost& host, ResamplePlan plan, int choice)
    : plan_(std::move(plan)), choice_(std::clamp(choice, 0, 2)), host_(host) {}

void ResamplePlaceScreenA::encoder(int delta) { choice_ = std::clamp(choice_ + delta, 0, 2); }

void ResamplePlaceScreenA::softKey(int key, bool) {
    if (key == 0)
        host_.popScreen();
    else if (key == 2)
        next();
}

void ResamplePlaceScreenA::next() {
    if (choice_ == 0) {
        host_.open(kOpenResampleFolder, ResampleFolderAsk{plan_, resampleStartFolder(host_.projectPath())});
    } else if (choice_ == 1) {
        Program const* program = host_.armedProgram();
        // Placing on pads needs a drum program on the current track; otherwise the user stays here
        // and can choose again.
        if (!program || program->type != ProgramType::Drum) {
            host_.showMessage("MIXDOWN", "The current track has no drum program.");
            return;
        }
        // Passes the program's id, not the pointer, because the program may be gone by the time
        // the render ends.
        host_.pushScreen(std::make_unique<ResamplePadScreenA>(host_, plan_, program->id));
    } else {
        host_.open(kOpenRender,
                   ResampleRenderAsk{plan_, resamplePoolCompletion(host_, host_, resampleResultNames(plan_))});
    }
}

void ResamplePlaceScreenA::draw(juce::Graphics& g, int w, int h, bool, bool) {
    std::array<SoftKey, 3> const keys{SoftKey{"BACK"}, SoftKey{""}, SoftKey{"CONTINUE"}};
    std::string const text = plan_.stemNames.size() == 1 ? "Where do you want it placed?" : "Where do you want them placed?";
    std::vector<PickRow> const rows{{"Disk", ""}, {"Pad", ""}, {"Sample Pool", ""}};
    drawWizardPage(g, w, h, keys, text, rows, choice_, false);
}

// Every entry starts at -1, which means no pad chosen yet.
ResamplePadScreenA::ResamplePadScreenA(ScreenHost& host, ResamplePlan plan, std::uint32_t program)
    : plan_(std::move(plan)), program_(program), pads_(plan_.stemNames.size(), -1), host_(host) {}

std::string ResamplePadScreenA::entryName(std::size_t i) const {
    return stemLabel(i < plan_.stemNames.size() ? plan_.stemNames[i] : std::string());
}

void ResamplePadScreenA::pad(int n) {
    if (pads_.empty())
        return;
    host_.lockUi();
    // The bank is read under the UI lock. Pad 5 in bank 2 gives 5 + 16 * 2 = 37.
    int const row = n + 16 * host_.padBank();
    host_.unlockUi();
    // The entry under the cursor is left out, so pressing its own pad again is accepted.
    for (std::size_t i = 0; i < pads_.size(); ++i)
        if (i != cursor_ && pads_[i] == row) {
            host_.notify("Pad taken", padName(row) + " is for " + entryName(i), 1500);
            return;
        }
    pads_[cursor_] = row;
    // The cursor stops at the last entry, where another press simply changes that entry's pad.
    if (cursor_ + 1 < pads_.size())
        ++cursor_;
}

void ResamplePadScreenA::softKey(int key, bool) {
    if (key == 0) {
        if (pads_.empty()) {
            host_.popScreen();
            return;
        }
        // BACK undoes one choice at a time. With pads 36, 37, -1 and the cursor on the third, it
        // steps to the second and clears 37; if the entry under the cursor has a pad, that one is
        // cleared in place. On an unset first entry it leaves the screen.
        if (pads_[cursor_] < 0) {
            if (cursor_ == 0) {
                host_.popScreen();
                return;
            }
            --cursor_;
        }
        pads_[cursor_] = -1;
    } else if (key == 2) {
        if (std::all_of(pads_.begin(), pads_.end(), [](std::int32_t p) { return p >= 0; }))
            render();
    }
}

// The completion gets its own copies of the pads and names, so it still works once this screen is
// closed.
void ResamplePadScreenA::render() {
    host_.open(kOpenRender, ResampleRenderAsk{plan_, resamplePadCompletion(host_, host_, pads_, program_,
                                                                          resampleResultNames(plan_))});
}

void ResamplePadScreenA::draw(juce::Graphics& g, int w, int h, bool, bool) {
    bool const ready = std::all_of(pads_.begin(), pads_.end(), [](std::int32_t p) { return p >= 0; });
    std::array<SoftKey, 3> const keys{SoftKey{"BACK"}, SoftKey{""}, SoftKey{.text = "DO IT", .dim = !ready}};
    std::string const text = pads_.size() == 1 ? "Select a pad" : "Select a pad for " + entryName(cursor_);
    std::vector<PickRow> rows;
    for (std::size_t i = 0; i < pads_.size(); ++i)
        rows.push_back({entryName(i), pads_[i] >= 0 ? padName(pads_[i]) : "None", pads_[i] >= 0});
    // Without entries there is no row to mark, hence -1.
    int const focus = pads_.empty() ? -1 : static_cast<int>(std::min(cursor_, pads_.size() - 1));
    drawWizardPage(g, w, h, keys, text, rows, focus, false);
}

}  // namespace orvl

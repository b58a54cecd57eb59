/*
 * Lets the user pick a plug-in from the catalogue in two levels, categories first and then the
 * plug-ins of one category, and try it in the slot before deciding. FxBrowseNav holds the open
 * folder, the focused row and the first visible row, and builds the list for that folder when
 * asked. The screen turns the focused row into a change of the slots through put, which goes back
 * to the snapshot taken at construction before it fills them. Confirming keeps the result, while
 * cancelling, or destroying the screen undecided, restores the snapshot.
 */
#include "screens/mixer/FxBrowse.h"

#include <algorithm>

#include <juce_graphics/juce_graphics.h>

#include "plugins/FxCatalog.h"
#include "plugins/FxSlots.h"
#include "screens/ScreenHost.h"
#include "screens/browse/BrowseDraw.h"
#include "screens/mixer/FxCategory.h"

namespace orvl {

namespace {

std::vector<std::unique_ptr<FxPlugin>> const& listOf(bool instrument) {
    FxCatalog const& catalog = FxCatalog::get();
    return instrument ? catalog.instruments : catalog.effects;
}

std::string categoryOf(FxPlugin const& p, bool instrument) { return fxCategoryOf(p.id, p.category, instrument); }

}  // namespace

// Opens the category of the plug-in with this id and focuses its row. The folder has to be set
// before entries is called, as the list is built for it. An id the catalogue lacks leaves the
// starting position.
FxBrowseNav::FxBrowseNav(std::string const& id, bool inst) : instrument(inst) {
    for (auto const& p : listOf(instrument)) {
        if (!p || p->id != id)
            continue;
        folder = categoryOf(*p, instrument);
        std::vector<SampleEntry> const& list = entries();
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].path == id) {
                focus = static_cast<int>(i);
                break;
            }
        follow();
        return;
    }
}

std::vector<SampleEntry> FxBrowseNav::build(std::string const& inFolder) const {
    std::vector<SampleEntry> list;
    for (auto const& p : listOf(instrument)) {
        if (!p)
            continue;
        std::string const category = categoryOf(*p, instrument);
        if (inFolder.empty()) {
            // A category is listed once, however many plug-ins share it. Its row carries the
            // category name as the path too, not a plug-in id.
            if (std::none_of(list.begin(), list.end(), [&](SampleEntry const& e) { return e.name == category; }))
                list.push_back({category, category, true});
        } else if (category == inFolder) {
            list.push_back({p->name, p->id, false});
        }
    }
    std::stable_sort(list.begin(), list.end(), browseLess);
    // Added after the sort so that it stays on top. It is no folder, so it can be chosen, and its
    // empty id empties the slot.
    if (inFolder.empty())
        list.insert(list.begin(), SampleEntry{"None", std::string(), false});
    return list;
}

std::vector<SampleEntry> const& FxBrowseNav::entries() const {
    // Only a change of folder causes a rebuild. The flag is needed for the first call, when an
    // unset cacheFolder equals the root's empty name. The returned reference is to the cache, so
    // its contents change at the next call after a change of folder.
    if (!cacheValid || cacheFolder != folder) {
        cache = build(folder);
        cacheFolder = folder;
        cacheValid = true;
    }
    return cache;
}

SampleEntry FxBrowseNav::row() const {
    std::vector<SampleEntry> const& list = entries();
    // Out of range, the answer is a folder without a name: put refuses it as a folder, and confirm
    // does not open it because of the missing name.
    if (focus < 0 || focus >= static_cast<int>(list.size()))
        return SampleEntry{std::string(), std::string(), true};
    return list[static_cast<std::size_t>(focus)];
}

void FxBrowseNav::follow() {
    int const count = static_cast<int>(entries().size());
    if (focus < top)
        top = focus;
    else if (focus > top + kRows - 1)
        top = focus - (kRows - 1);
    // Keeps the last page full when the list is long enough, and gives 0 for a list shorter than
    // kRows.
    top = std::clamp(top, 0, std::max(0, count - kRows));
}

void FxBrowseNav::moveAcross(int delta) {
    int const count = static_cast<int>(entries().size());
    // Moving past either end of a category goes to its neighbour, to the first row going forward
    // and to the last going back. What remains of delta is dropped: 3 steps on from the last row
    // still land on the next first row. At the outermost categories, and in the root list, the
    // move stops at the end instead.
    if (!folder.empty() && delta != 0 && (focus + delta < 0 || focus + delta > count - 1)) {
        // Collected once from the root list, so the neighbours follow the order shown there; None
        // is left out because it is no folder.
        if (categories.empty())
            for (SampleEntry const& e : build(std::string()))
                if (e.isDir)
                    categories.push_back(e.name);
        auto const at = std::find(categories.begin(), categories.end(), folder);
        if (at != categories.end()) {
            auto const next = (at - categories.begin()) + (delta > 0 ? 1 : -1);
            if (next >= 0 && next < static_cast<long>(categories.size())) {
                folder = categories[static_cast<std::size_t>(next)];
                int const n = static_cast<int>(entries().size());
                focus = delta > 0 ? 0 : std::max(0, n - 1);
                top = delta > 0 ? 0 : std::max(0, n - kRows);
                return;
            }
        }
    }
    // The inner max keeps the upper bound at 0 for an empty list, as clamp needs its bounds in
    // order.
    focus = std::clamp(focus + delta, 0, std::max(0, count - 1));
    if (focus < top)
        top = focus;
    else if (focus > top + kRows - 1)
        top = focus - (kRows - 1);
}

namespace {

std::string firstId(FxSlotNav const& slotNav) {
    FxSlot const* s = slotNav.slot();
    return s ? s->id : std::string();
}

}  // namespace

FxBrowseScreenA::FxBrowseScreenA(FxSlotNav& s, int, bool instrument, ScreenHost& host)
    : slotNav(s), nav(firstId(s), instrument), host_(host) {
    currentId = firstId(slotNav);
    // Taken before any preview, so it holds the slots as the user left them.
    snapshot = slotNav.snapshot();
    generation_ = host.projectGeneration();
}

// Undoes a preview when the screen goes away undecided. The slot is left alone if the project has
// changed since, or if it now holds an id that was not previewed here, which means something else
// filled it.
FxBrowseScreenA::~FxBrowseScreenA() {
    if (committed || previewed.empty() || !sameProject())
        return;
    if (previewed.count(firstId(slotNav)))
        slotNav.restore(snapshot);
}

bool FxBrowseScreenA::sameProject() const { return host_.projectGeneration() == generation_; }

ScreenId FxBrowseScreenA::id() const {
    return nav.instrument ? ScreenId::fxBrowseInstrument : ScreenId::fxBrowse;
}

bool FxBrowseScreenA::put() {
    SampleEntry const entry = nav.row();
    if (entry.isDir)
        return false;
    std::string const& id = entry.path;
    if (previewing && id == previewId)
        return true;
    // Choosing what the slot already holds changes nothing, so its settings stay, yet it counts as
    // success and lets confirm close the page.
    if (!previewing && id == currentId) {
        previewId = id;
        return true;
    }
    slotNav.restore(snapshot);
    std::vector<FxSlot*> const list = slotNav.slots ? slotNav.slots() : std::vector<FxSlot*>{};
    // After the restore the slot holds its first plug-in again. If that is the one chosen, the
    // restore was enough and its old settings are back; otherwise the slots get a fresh one, the
    // same copy in each.
    if (!list.empty() && list.front() && list.front()->id != id) {
        FxSlot const fresh = id.empty() ? FxSlot{} : fxp::make(id, slotNav.fullWet);
        for (FxSlot* s : list)
            if (s)
                *s = fresh;
        slotNav.pageIndex = 0;
        slotNav.newEffect = true;
    }
    previewId = id;
    previewing = true;
    previewed.insert(id);
    return true;
}

void FxBrowseScreenA::confirm() {
    host_.setEditing(false);
    SampleEntry const entry = nav.row();
    if (entry.isDir && !entry.name.empty()) {
        nav.folder = entry.name;
        nav.focus = nav.top = 0;
        return;
    }
    if (put()) {
        // Set before the pop, so that a destructor run by it does not undo the choice.
        committed = true;
        host_.popScreen();
    }
}

void FxBrowseScreenA::push() { confirm(); }

void FxBrowseScreenA::softKey(int key, bool) {
    host_.setEditing(false);
    switch (key) {
    case 0:
        if (nav.folder.empty()) {
            // With the set of previewed ids emptied as well, the destructor has nothing left to
            // undo.
            if (previewing)
                slotNav.restore(snapshot);
            previewing = false;
            previewed.clear();
            host_.popScreen();
            return;
        } else {
            // Copied because the next line clears it; the name is then looked up in the root list
            // to put the focus back on the category just left. A running preview stays in the
            // slot.
            std::string const left = nav.folder;
            nav.folder.clear();
            std::vector<SampleEntry> const& list = nav.entries();
            nav.focus = 0;
            for (std::size_t i = 0; i < list.size(); ++i)
                if (list[i].name == left) {
                    nav.focus = static_cast<int>(i);
                    break;
                }
            int const count = static_cast<int>(list.size());
            if (nav.focus < nav.top)
                nav.top = nav.focus;
            else if (nav.focus > nav.top + FxBrowseNav::kRows - 1)
                nav.top = nav.focus - (FxBrowseNav::kRows - 1);
            nav.top = std::clamp(nav.top, 0, std::max(0, count - FxBrowseNav::kRows));
        }
        return;
    case 1:
        // Instruments have no preview, so they reach the slot only through confirm.
        if (!nav.instrument)
            put();
        return;
    case 2: confirm(); return;
    default: return;
    }
}

void FxBrowseScreenA::draw(juce::Graphics& g, int w, int h, bool, bool) {
    SampleSelectView view;
    view.entries = nav.entries();
    view.selected = nav.focus;
    view.top = nav.top;
    view.rows = FxBrowseNav::kRows;
    view.atRoot = nav.folder.empty();
    SampleEntry const focused = nav.row();
    bool const inRange = nav.focus >= 0 && nav.focus < static_cast<int>(view.entries.size());
    view.fileSelected = inRange && !focused.isDir;
    std::array<SoftKey, 3> keys;
    keys[0].text = nav.folder.empty() ? "CANCEL" : "BACK";
    if (!nav.instrument) {
        keys[1].text = "PREVIEW";
        keys[1].dim = !inRange || focused.isDir || focused.path.empty();
    }
    keys[2].text = "DO IT";
    auto const badge = [this](SampleEntry const& e) -> juce::String {
        // Tested first, so a row that is both previewed and current reads PREVIEW.
        if (previewing && e.path == previewId)
            return "PREVIEW";
        if (e.path == currentId)
            return "CURRENT";
        return {};
    };
    drawPickWindow(g, w, h, view, nav.instrument ? "Instruments" : "Effects", nav.folder, keys, badge,
                   host_.millis() / 1000.0);
}

void addFxPickers(ScreenRegistry& registry) {
    for (bool instrument : {false, true}) {
        // The flag is captured by value, since the handler is called after the loop has ended.
        // Without a slot to fill no page is opened.
        registry.add(instrument ? kOpenFxBrowseInstrument : kOpenFxBrowse,
                     [instrument](ScreenHost& host, OpenArgs const& args, FxSlotNav* const& slotNav) {
                         if (!slotNav)
                             return;
                         host.setEditing(false);
                         host.pushScreen(std::make_unique<FxBrowseScreenA>(*slotNav, args.value, instrument, host));
                         host.setEditing(false);
                     });
    }
}

}  // namespace orvl

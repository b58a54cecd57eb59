/*
 * Models the editing of one effect held by several slots at once. The slots callback is asked
 * afresh on each use; its first slot supplies what is shown, and edits are written to the others
 * as well. The plug-in, its page and the list rows are all derived from that first slot, so they
 * follow when its effect changes. Callers that preview take a snapshot first and restore it to
 * undo.
 */
#include "screens/mixer/FxSlotNav.h"

#include <algorithm>
#include <cmath>

#include "plugins/FxCatalog.h"
#include "plugins/ScreenPages.h"
#include "sequencer/FxTravel.h"

namespace orvl {

namespace {

// A knob position from 0 to 127 as a travel.
double travelOf(int position) { return position / 127.0; }

}  // namespace

// Null when there is no callback or no slot, and also when the first entry itself is null.
FxSlot* FxSlotNav::slot() const {
    if (!slots)
        return nullptr;
    std::vector<FxSlot*> const list = slots();
    return list.empty() ? nullptr : list.front();
}

FxPlugin const* FxSlotNav::plugin() const {
    FxSlot const* s = slot();
    if (!s || s->id.empty())
        return nullptr;
    return FxCatalog::get().find(s->id);
}

int FxSlotNav::page() const {
    FxPlugin const* p = plugin();
    if (!p || p->pages.empty())
        return 0;
    // Clamped on reading, so an index left over from a plug-in with more pages stays usable: 5 on
    // a plug-in with 3 pages reads as 2.
    return std::clamp(pageIndex, 0, static_cast<int>(p->pages.size()) - 1);
}

FxPage const* FxSlotNav::curPage() const {
    FxPlugin const* p = plugin();
    if (!p || p->pages.empty())
        return nullptr;
    return &p->pages[static_cast<std::size_t>(page())];
}

bool FxSlotNav::hasSidechainRow() const {
    FxPlugin const* p = plugin();
    return p && !instrument && p->sidechainChannels != 0;
}

bool FxSlotNav::hasPageRow() const {
    FxPlugin const* p = plugin();
    return p && p->pages.size() >= 2;
}

int FxSlotNav::rows() const {
    FxPage const* pg = curPage();
    int const params = pg ? static_cast<int>(pg->params.size()) : 0;
    // The effect row is always there, then the optional rows, then the parameters after the
    // eighth, as the first eight sit on the knobs and slider. With both optional rows and 11
    // parameters that makes 1 + 1 + 1 + 3 = 6.
    return 1 + (hasSidechainRow() ? 1 : 0) + (hasPageRow() ? 1 : 0) + std::max(0, params - 8);
}

int FxSlotNav::currentRow() const { return std::clamp(row, 0, rows() - 1); }

FxSlotNav::RowKind FxSlotNav::rowKind(int r) const {
    if (r <= 0)
        return RowKind::effect;
    int next = 1;
    // next moves on only when a sidechain row exists, so the page row is tested at 2 with it and
    // at 1 without it.
    if (hasSidechainRow() && r == next++)
        return RowKind::sidechain;
    if (hasPageRow() && r == next)
        return RowKind::page;
    return RowKind::param;
}

// The first parameter row must give index 8: row 1 without optional rows is 1 + 7, and row 3 with
// both is 3 + 7 - 2.
int FxSlotNav::paramOfRow(int r) const { return r + 7 - (hasSidechainRow() ? 1 : 0) - (hasPageRow() ? 1 : 0); }

FxParam const* FxSlotNav::pageParam(int i) const {
    FxPage const* pg = curPage();
    if (!pg || i < 0 || i >= static_cast<int>(pg->params.size()))
        return nullptr;
    // A current page implies a plug-in, so the pointer needs no check here. The result can still
    // be null for an id the plug-in does not know.
    return plugin()->param(pg->params[static_cast<std::size_t>(i)]);
}

double FxSlotNav::value(FxParam const& p) const {
    FxSlot const* s = slot();
    FxPlugin const* pl = plugin();
    return s && pl ? pl->value(*s, p.id) : p.def;
}

std::string FxSlotNav::paramText(FxParam const& p) const {
    FxSlot const* s = slot();
    FxPlugin const* pl = plugin();
    return s && pl ? pl->text(p.id, value(p), *s) : std::string();
}

bool FxSlotNav::effectMixed() const {
    if (!slots)
        return false;
    std::vector<FxSlot*> const list = slots();
    if (list.empty() || !list.front())
        return false;
    // The name is compared as well as the id, and null entries do not count as different.
    FxSlot const& shown = *list.front();
    return std::any_of(list.begin() + 1, list.end(),
                       [&](FxSlot const* s) { return s && (s->id != shown.id || s->name != shown.name); });
}

bool FxSlotNav::paramMixed(FxParam const& p) const {
    std::vector<FxSlot*> const list = slots ? slots() : std::vector<FxSlot*>{};
    FxPlugin const* pl = plugin();
    if (list.size() < 2 || !pl)
        return false;
    // Values of different effects cannot be compared by parameter id, so differing effects make
    // every parameter mixed.
    if (effectMixed())
        return true;
    double const shown = pl->value(*list.front(), p.id);
    return std::any_of(list.begin() + 1, list.end(), [&](FxSlot const* s) {
        if (!s)
            return false;
        double const v = pl->value(*s, p.id);
        return !(v == shown);  // a NaN differs from everything
    });
}

bool FxSlotNav::viewing() const {
    FxSlot const* s = slot();
    FxPlugin const* p = plugin();
    return s && p && p->hasScreen && !p->pageOff && !s->settings && !newEffect;
}

// Takes the order of the plug-in's own screen, dropping unknown and repeated ids. If nothing is
// left, the parameters of all pages follow in page order, again without repeats.
std::vector<std::uint32_t> FxSlotNav::viewOrder() const {
    FxPlugin const* p = plugin();
    if (!p)
        return {};
    std::vector<std::uint32_t> order;
    auto const add = [&](std::uint32_t id) {
        if (std::find(order.begin(), order.end(), id) == order.end())
            order.push_back(id);
    };
    for (std::uint32_t id : screen::cursorOrder(p->inst()))
        if (p->param(id))
            add(id);
    if (!order.empty())
        return order;
    for (FxPage const& pg : p->pages)
        for (std::uint32_t id : pg.params)
            add(id);
    return order;
}

FxParam const* FxSlotNav::knobParam(int knob, bool shift) const {
    // Knob number 3 is the slider. Shift adds 3 for a knob and 1 for the slider, so knob 1 with
    // shift gives index 4 and the slider with shift gives 7.
    if (knob == 3)
        return pageParam(6 + (shift ? 1 : 0));
    if (knob >= 0 && knob <= 2)
        return pageParam(knob + (shift ? 3 : 0));
    return nullptr;
}

// Finds the positions from 0 to 127 at which the parameter would show the same text as v. Text is
// compared because several positions can round to one displayed value.
bool fxKnobRange(FxPlugin const& pl, FxParam const& p, FxSlot const& s, double v, int& lo, int& hi) {
    std::string const want = pl.text(p.id, v, s);
    auto const matches = [&](int k) { return pl.text(p.id, fxFromTravel(p, travelOf(k)), s) == want; };
    double const t = std::clamp(fxToTravel(p, v), 0.0, 1.0);
    int const near = static_cast<int>(std::lround(127 * t));
    lo = hi = -1;
    // The nearest position and two on either side are tried first, which usually spares formatting
    // all 128 texts.
    for (int d : {0, -1, 1, -2, 2}) {
        int const k = near + d;
        if (k >= 0 && k <= 127 && matches(k)) {
            lo = hi = k;
            break;
        }
    }
    if (lo < 0) {
        for (int k = 0; k <= 127; ++k)
            if (matches(k)) {
                if (lo < 0)
                    lo = k;
                hi = k;
            }
        if (lo < 0) {
            // No position shows this text, so the two around the value are given: a travel of 0.5
            // is 63.5 and gives 63 and 64.
            lo = static_cast<int>(std::floor(127 * t));
            hi = static_cast<int>(std::ceil(127 * t));
        }
        return true;
    }
    while (lo > 0 && matches(lo - 1))
        --lo;
    while (hi < 127 && matches(hi + 1))
        ++hi;
    return true;
}

bool FxSlotNav::knobRange(int knob, bool shift, int& lo, int& hi) const {
    FxParam const* p = knobParam(knob, shift);
    FxSlot const* s = slot();
    FxPlugin const* pl = plugin();
    if (!p || !s || !pl)
        return false;
    return fxKnobRange(*pl, *p, *s, value(*p), lo, hi);
}

std::vector<FxSlot> FxSlotNav::snapshot() const {
    std::vector<FxSlot> out;
    if (slots)
        for (FxSlot const* s : slots())
            out.push_back(s ? *s : FxSlot{});
    // These are kept in the model and not in the returned list, so a later snapshot replaces them
    // and restore uses the latest pair.
    savedPage = pageIndex;
    savedNewEffect = newEffect;
    return out;
}

void FxSlotNav::setParam(std::vector<FxSlot*> const& list, FxParam const& p, double v) {
    if (list.empty() || !list.front() || !plugin())
        return;
    // Written as comparisons so that a NaN, which fails v > p.min, becomes the minimum.
    v = v > p.min ? (v < p.max ? v : p.max) : p.min;
    if (p.stepped)
        v = std::round(v);
    FxSlot& first = *list.front();
    // The first slot is set before the loop, because a slot with another effect is overwritten by
    // a copy of it and must receive the new value. Slots with the same effect change this one
    // parameter and keep the rest.
    first.set(p.id, v);
    for (std::size_t i = 1; i < list.size(); ++i) {
        FxSlot* s = list[i];
        if (!s || s == &first)
            continue;
        if (s->id != first.id)
            *s = first;
        else
            s->set(p.id, v);
    }
}

void FxSlotNav::knob(int knob, int position, bool shift) {
    FxParam const* p = knobParam(knob, shift);
    if (!p || !slots)
        return;
    std::vector<FxSlot*> const list = slots();
    if (list.empty())
        return;
    setParam(list, *p, fxFromTravel(*p, travelOf(position)));
}

void FxSlotNav::edit(int n) {
    if (n == 0 || !slots)
        return;
    std::vector<FxSlot*> const list = slots();
    if (list.empty() || !list.front())
        return;
    int const r = currentRow();
    switch (rowKind(r)) {
    case RowKind::effect: return;
    case RowKind::sidechain: {
        // One bus per call however large n is, from 0 to 4; the new bus counts from the first slot
        // and goes to each slot that holds an effect.
        int const bus = std::clamp(list.front()->scBus + (n > 0 ? 1 : -1), 0, 4);
        for (FxSlot* s : list)
            if (s && !s->id.empty())
                s->scBus = bus;
        return;
    }
    case RowKind::page: {
        FxPlugin const* p = plugin();
        // The page row exists only with a plug-in of two or more pages, so p is not null. The step
        // starts from the clamped page, not from a stale index.
        pageIndex = std::clamp(page() + n, 0, static_cast<int>(p->pages.size()) - 1);
        return;
    }
    case RowKind::param:
        if (FxParam const* p = pageParam(paramOfRow(r)))
            setParam(list, *p, fxk::stepped(*p, value(*p), n));
        return;
    }
}

void FxSlotNav::toggleBypass() {
    if (!slots)
        return;
    std::vector<FxSlot*> const list = slots();
    if (list.empty() || !list.front() || list.front()->id.empty())
        return;
    // The first slot decides and the others take its new state, so slots that differed agree
    // afterwards: on and off both become off.
    bool const bypass = !list.front()->bypass;
    for (FxSlot* s : list)
        if (s && !s->id.empty())
            s->bypass = bypass;
}

void FxSlotNav::restore(std::vector<FxSlot> const& saved) {
    if (slots) {
        std::vector<FxSlot*> const list = slots();
        // Slots are matched by position, so the callback must give the same order as at the
        // snapshot. Surplus entries on either side are left out, and null slots are skipped.
        for (std::size_t i = 0; i < std::min(list.size(), saved.size()); ++i)
            if (list[i] && list[i] != &saved[i])
                *list[i] = saved[i];
    }
    pageIndex = savedPage;
    newEffect = savedNewEffect;
}

}  // namespace orvl

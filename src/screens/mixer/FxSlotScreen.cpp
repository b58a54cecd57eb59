/*
 * Turns encoder, key, pad and knob input into changes on the slots its FxSlotNav finds, and draws
 * either the plug-in's own page or the SETTINGS list. nav.viewing() decides between the two in the
 * encoder, step and draw paths. The cursor on a plug-in page is a parameter id, not a position, so
 * shiftEncoder and step have to keep it and the page index in line. draw opens the plug-in's page
 * when first needed and swaps it when the slot's instance changes; closePage lets it go with the
 * window.
 */
#include "screens/mixer/FxSlotScreen.h"

#include <algorithm>
#include <memory>

#include "plugins/FxCatalog.h"
#include "plugins/ScreenPages.h"
#include "screens/mixer/FxBrowse.h"
#include "screens/mixer/FxSlotDraw.h"
#include "sequencer/FxTravel.h"
#include "ui/Bands.h"
#include "ui/JuceCanvas.h"
#include "ui/Theme.h"

namespace orvl {

namespace {

// The page is clipped to this band and the canvas starts at the same y, so the plug-in draws from
// its own 0.
constexpr int kPageTop = 28;
constexpr int kPageHeight = 160;

bool hasOwnPage(FxPlugin const* pl) { return pl && pl->hasScreen && !pl->pageOff; }

}  // namespace

FxSlotScreenA::FxSlotScreenA(ScreenHost& h, FxSlotNav slotNav, std::function<std::string()> title,
                             std::function<juce::String()> caption, std::function<void(int)> pads)
    : host(h), nav(std::move(slotNav)), titleFn(std::move(title)), captionFn(std::move(caption)),
      padFn(std::move(pads)) {
    if (titleFn)
        nav.title = titleFn();
}

FxSlotScreenA::~FxSlotScreenA() { closePage(); }

// openPage may have outlived its instance, so it is closed only if it still equals what the slot
// resolves to now: the running instance, else the idle one. Otherwise the pointer is just dropped.
void FxSlotScreenA::closePage() {
    if (!openPage)
        return;
    FxSlot const* s = nav.slot();
    if (s && nav.plugin()) {
        clap_plugin const* now = host.runningInstance(*s);
        if (!now)
            now = nav.plugin()->inst();
        if (now == openPage)
            screen::close(openPage);
    }
    openPage = nullptr;
}

// Falls back to the first id in view order when the cursor is unset or names a parameter this
// plug-in doesn't list, without storing that choice. The 64-bit result keeps -1 apart from any
// 32-bit id.
std::int64_t FxSlotScreenA::cursorId() const {
    std::vector<std::uint32_t> const order = nav.viewOrder();
    if (order.empty())
        return -1;
    if (nav.viewCursor >= 0 &&
        std::find(order.begin(), order.end(), static_cast<std::uint32_t>(nav.viewCursor)) != order.end())
        return nav.viewCursor;
    return order.front();
}

void FxSlotScreenA::encoder(int n) {
    // A turn between two pushes breaks the pair, so push, turn, push is not a double push.
    pushPending = false;
    if (!nav.viewing()) {
        if (nav.currentRow() == 0 && n != 0) {
            if (nav.instrument) {
                host.setEditing(false);
                host.pushScreen(std::make_unique<FxBrowseScreenA>(nav, 0, true, host));
            } else {
                host.open(kOpenFxBrowse, &nav, {.value = n});
            }
            return;
        }
        nav.edit(n);
        return;
    }
    std::int64_t const id = cursorId();
    FxPlugin const* pl = nav.plugin();
    FxParam const* p = pl && id >= 0 ? pl->param(static_cast<std::uint32_t>(id)) : nullptr;
    if (!p || n == 0 || !nav.slots)
        return;
    // The list is fetched once for both the empty test and the change. One new value is worked out
    // and handed over for the whole list, so the slots don't each step from their own.
    std::vector<FxSlot*> const list = nav.slots();
    if (list.empty())
        return;
    nav.setParam(list, *p, fxk::stepped(*p, nav.value(*p), n));
}

void FxSlotScreenA::shiftEncoder(int n) {
    pushPending = false;
    if (!nav.viewing()) {
        nav.row = std::clamp(nav.currentRow() + n, 0, nav.rows() - 1);
        return;
    }
    std::vector<std::uint32_t> const order = nav.viewOrder();
    if (order.empty())
        return;
    // The max keeps -1 from turning into a huge unsigned id, and the sign test below rejects the
    // false match on id 0. With order 4, 7, 9, no cursor and n = 1, pos goes from 0 to 1 and picks
    // id 7.
    auto const at = std::find(order.begin(), order.end(), static_cast<std::uint32_t>(std::max(nav.viewCursor, 0)));
    int pos = nav.viewCursor >= 0 && at != order.end() ? static_cast<int>(at - order.begin()) : 0;
    pos = std::clamp(pos + n, 0, static_cast<int>(order.size()) - 1);
    std::uint32_t const id = order[static_cast<std::size_t>(pos)];
    nav.viewCursor = static_cast<int>(id);
    FxPlugin const* pl = nav.plugin();
    FxPage const* cur = nav.curPage();
    // A parameter may stand on several pages, so the current page stays if it holds the id;
    // otherwise the first page that lists it is taken.
    if (!pl || (cur && std::find(cur->params.begin(), cur->params.end(), id) != cur->params.end()))
        return;
    for (std::size_t i = 0; i < pl->pages.size(); ++i) {
        auto const& ids = pl->pages[i].params;
        if (std::find(ids.begin(), ids.end(), id) != ids.end()) {
            nav.pageIndex = static_cast<int>(i);
            return;
        }
    }
}

// Double pushes count only on the effect row of a slot that isn't an instrument; a push elsewhere
// clears the pending one.
void FxSlotScreenA::push() {
    std::uint32_t const now = host.millis();
    if (nav.viewing() || nav.currentRow() != 0 || nav.instrument) {
        lastPushMs = now;
        pushPending = false;
        return;
    }
    // Unsigned subtraction stays right when the counter wraps: a push at 4294967290 and one at 100
    // are 106 ms apart.
    if (pushPending && now - lastPushMs <= kDoublePushMs) {
        pushPending = false;
        lastPushMs = now;
        host.setEditing(false);
        host.pushScreen(std::make_unique<FxBrowseScreenA>(nav, 0, false, host));
        host.setEditing(false);
        return;
    }
    pushPending = true;
    lastPushMs = now;
}

void FxSlotScreenA::softKey(int key, bool shift) {
    host.setEditing(false);
    if (shift) {
        if (key == 1 && nav.plugin())
            host.open(kOpenFxPresets, &nav);
        return;
    }
    switch (key) {
        case 0: host.popScreen(); return;
        case 1: {
            FxSlot const* shown = nav.slot();
            if (!shown || !hasOwnPage(nav.plugin()))
                return;
            // Read before newEffect is cleared, since that flag forces the SETTINGS list. Only
            // slots holding the shown effect's id are switched, so one that has come to differ
            // keeps its own choice.
            bool const v = nav.viewing();
            nav.newEffect = false;
            std::string const id = shown->id;
            for (FxSlot* s : nav.slots())
                if (s && s->id == id)
                    s->settings = v;
            host.markEdited();
            return;
        }
        case 2:
            if (!nav.instrument) {
                nav.toggleBypass();
                host.markEdited();
            }
            return;
        default: return;
    }
}

void FxSlotScreenA::pad(int n) {
    int bank = 0;
    {
        // The hold ends with this block, before padFn runs. Pad 3 in bank 2 is then reported as
        // 35.
        ScreenHost::UiHold hold(host);
        bank = host.padBank();
    }
    if (padFn)
        padFn(n + 16 * bank);
}

bool FxSlotScreenA::keepsOnUndo() const { return nav.slot() && !nav.viewing(); }

void FxSlotScreenA::knob(KnobEvent const& e) { nav.knob(e.knob, e.value, e.shift); }

bool FxSlotScreenA::knobRange(int knob, bool shift, int& lo, int& hi) const {
    return nav.knobRange(knob, shift, lo, hi);
}

bool FxSlotScreenA::usesSlider() const { return sliderInUse(nav); }

// Returns false only in SETTINGS; on the plug-in's page the step counts as used even if there is
// no page to go to.
bool FxSlotScreenA::step(int n) {
    if (!nav.viewing())
        return false;
    FxPlugin const* pl = nav.plugin();
    if (!pl || pl->pages.empty())
        return true;
    int const before = nav.page();
    nav.pageIndex = std::clamp(before + n, 0, static_cast<int>(pl->pages.size()) - 1);
    FxPage const* pg = nav.curPage();
    // At the first or last page the clamp leaves the page as it was, and then the cursor must not
    // jump either.
    if (nav.page() != before && pg && !pg->params.empty())
        nav.viewCursor = static_cast<int>(pg->params.front());
    return true;
}

int FxSlotScreenA::stepLights() const {
    FxPlugin const* pl = nav.plugin();
    if (!nav.viewing() || !pl || pl->pages.size() < 2)
        return 0;
    int const p = nav.page();
    // Bit 1 says there is a page before, bit 2 a page after: of three pages the first gives 2, the
    // middle 3, the last 1.
    return (p > 0 ? 1 : 0) | (p < static_cast<int>(pl->pages.size()) - 1 ? 2 : 0);
}

void FxSlotScreenA::tick() {
    if (titleFn)
        nav.title = titleFn();
    bool const asked = screen::takeRedraw();
    pageAnimating = asked && nav.viewing();
}

void FxSlotScreenA::drawSettings(juce::Graphics& g, int w, int h, bool shift, bool editing) {
    drawFxSlot(g, nav, w, h, editing, captionFn ? captionFn() : juce::String(), shift);
}

void FxSlotScreenA::draw(juce::Graphics& g, int w, int h, bool shift, bool editing) {
    if (!nav.viewing()) {
        drawSettings(g, w, h, shift, editing);
        return;
    }
    // Neither pointer is tested below, so viewing() may be true only when there is a slot with a
    // plug-in.
    FxSlot const* s = nav.slot();
    FxPlugin const* pl = nav.plugin();
    clap_plugin const* idle = pl->inst();
    clap_plugin const* running = host.runningInstance(*s);
    clap_plugin const* chosen = running ? running : idle;
    if (chosen != openPage) {
        // Only an idle instance's page is closed on a swap; a running instance's pointer is just
        // forgotten.
        if (openPage && openIsIdle_)
            screen::close(openPage);
        openPage = nullptr;
        if (chosen && screen::open(chosen)) {
            openPage = chosen;
            openIsIdle_ = chosen == idle && !running;
        }
    }
    // When opening failed openPage is still null, so the list is shown instead and the next draw
    // tries again.
    if (!openPage) {
        drawSettings(g, w, h, shift, editing);
        return;
    }
    g.fillAll(theme().base);
    {
        juce::Graphics::ScopedSaveState saved(g);
        g.reduceClipRegion(0, kPageTop, 320, kPageHeight);
        JuceCanvas canvas(&g, 0.0f, static_cast<float>(kPageTop), pl, s);
        ScreenFocus focus{};
        focus.page = nav.page();
        focus.cursor = static_cast<std::int32_t>(cursorId());
        focus.editing = editing;
        double const micros = screen::draw(openPage, canvas, focus);
        // The canvas's own drawing is the host's time, not the plug-in's.
        screen::account(const_cast<FxPlugin&>(*pl), std::max(0.0, micros - canvas.totalMicros()));
    }
    if (int const pages = static_cast<int>(pl->pages.size()); pages >= 2)
        drawOptionDashes(g, w - 8 * pages - 11, 8 * pages + 3, 51, pages, nav.page(), 0);
    fxWindowKeys(g, nav, w, shift);
    fxKnobs(g, nav, w, h, shift);
}

void addFxSlotScreen(ScreenRegistry& registry) {
    // The request is const, so the window gets its own copy of nav, and its cursor and page move
    // independently of the opener's.
    registry.add(kOpenFxSlot, [](ScreenHost& host, OpenArgs const&, FxSlotOpen const& req) {
        host.pushScreen(std::make_unique<FxSlotScreenA>(host, req.nav, req.titleFn, req.captionFn, req.padFn));
        host.setEditing(false);
    });
}

}  // namespace orvl

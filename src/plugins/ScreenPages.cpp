/*
 * Opens, draws and closes the pages plug-ins offer through the screen extension, and keeps a list
 * of the open ones. draw gives the page a canvas handle and the kHost table; the page calls the
 * table's functions, which cast the handle back and forward to the ScreenCanvas. The time draw
 * returns is meant for account, which counts slow draws in a row and switches the page off. Redraw
 * requests meet in one atomic flag that takeRedraw reads and clears, while the list of open pages
 * has its own mutex.
 */
#include "plugins/ScreenPages.h"
#include "platform/Log.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace orvl::screen {

namespace {

constexpr double kSlowDrawMicros = 3000.0;
// Slow draws in a row that are let pass; the next one turns the page off.
constexpr int kSlowDrawsAllowed = 2;
constexpr std::uint32_t kCursorRoom = 256;

// One flag for all pages: requests made between two takeRedraw calls merge into one, and nothing
// tells which page asked.
std::atomic<bool> gRedraw{false};

// The mutex and the list are allocated once and never freed, so they stay usable while other
// static objects are destroyed at exit.
std::mutex& pagesMutex() {
    static std::mutex* m = new std::mutex;
    return *m;
}
std::vector<clap_plugin_t const*>& openPages() {
    static auto* pages = new std::vector<clap_plugin_t const*>;
    return *pages;
}

// The handle must have been made from a ScreenCanvas pointer. One made straight from a derived
// class's pointer need not hold the same address after passing through void*.
ScreenCanvas& canvasOf(void* handle) { return *static_cast<ScreenCanvas*>(handle); }

void requestRedraw(void*) { gRedraw.store(true, std::memory_order_release); }
std::uint32_t color(void* c, char const* role) { return canvasOf(c).color(role); }
double value(void* c, std::uint32_t id) { return canvasOf(c).value(id); }
void fillRect(void* c, float x, float y, float w, float h, std::uint32_t argb) { canvasOf(c).fillRect(x, y, w, h, argb); }
void strokeRect(void* c, float x, float y, float w, float h, float lw, std::uint32_t argb) {
    canvasOf(c).strokeRect(x, y, w, h, lw, argb);
}
void line(void* c, float x1, float y1, float x2, float y2, float lw, std::uint32_t argb) {
    canvasOf(c).line(x1, y1, x2, y2, lw, argb);
}
void polyline(void* c, float const* xy, std::uint32_t n, float lw, std::uint32_t argb) {
    canvasOf(c).polyline(xy, n, lw, argb);
}
void text(void* c, float x, float y, float w, float h, char const* t, std::uint32_t size, std::uint32_t align,
          std::uint32_t argb) {
    canvasOf(c).text(x, y, w, h, t, size, align, argb);
}
void meter(void* c, float x, float y, float w, float h, float level, float peak, bool vertical) {
    canvasOf(c).meter(x, y, w, h, level, peak, vertical);
}
void image(void* c, float x, float y, std::uint32_t w, std::uint32_t h, std::uint32_t const* px, std::uint32_t stride) {
    canvasOf(c).image(x, y, w, h, px, stride);
}

// Filled by position, so the order here has to follow the fields of orvl_host_screen_t.
orvl_host_screen_t const kHost{requestRedraw, color, value, fillRect, strokeRect, line, polyline, text, meter, image};

// Draws nothing; values are the parameters' defaults.
class NullCanvas final : public ScreenCanvas {
public:
    explicit NullCanvas(clap_plugin_t const* plugin) : plugin_(plugin) {}
    std::uint32_t color(char const*) override { return 0xFFFFFFFFu; }
    // Searches the plug-in's parameter list on every call, and that time counts towards the
    // measured draw. An unknown id or a plug-in without parameters gives 0.
    double value(std::uint32_t paramId) override {
        auto const* params = plugin_->get_extension
                                 ? static_cast<clap_plugin_params_t const*>(plugin_->get_extension(plugin_, CLAP_EXT_PARAMS))
                                 : nullptr;
        if (!params || !params->count || !params->get_info)
            return 0.0;
        std::uint32_t const n = params->count(plugin_);
        for (std::uint32_t i = 0; i < n; ++i) {
            clap_param_info_t info{};
            if (params->get_info(plugin_, i, &info) && info.id == paramId)
                return info.default_value;
        }
        return 0.0;
    }
    void fillRect(float, float, float, float, std::uint32_t) override {}
    void strokeRect(float, float, float, float, float, std::uint32_t) override {}
    void line(float, float, float, float, float, std::uint32_t) override {}
    void polyline(float const*, std::uint32_t, float, std::uint32_t) override {}
    void text(float, float, float, float, char const*, std::uint32_t, std::uint32_t, std::uint32_t) override {}
    void meter(float, float, float, float, float, float, bool) override {}
    void image(float, float, std::uint32_t, std::uint32_t, std::uint32_t const*, std::uint32_t) override {}

private:
    clap_plugin_t const* plugin_;
};

}  // namespace

// A page counts as offered when open, close and draw are all there; cursor_order is optional and
// is checked where it is used.
orvl_plugin_screen_t const* api(clap_plugin_t const* plugin) {
    if (!plugin || !plugin->get_extension)
        return nullptr;
    auto const* s = static_cast<orvl_plugin_screen_t const*>(plugin->get_extension(plugin, ORVL_EXT_SCREEN));
    return s && s->open && s->close && s->draw ? s : nullptr;
}

bool offers(clap_plugin_t const* plugin) { return api(plugin) != nullptr; }

bool open(clap_plugin_t const* plugin) {
    auto const* s = api(plugin);
    // The plug-in is called before the lock is taken: the mutex isn't recursive, so a call back
    // into isOpen from here would otherwise hang. A page that refuses to open is never listed.
    if (!s || !s->open(plugin, ORVL_SCREEN_WIDTH, ORVL_SCREEN_HEIGHT))
        return false;
    std::lock_guard lock(pagesMutex());
    openPages().push_back(plugin);
    return true;
}

void close(clap_plugin_t const* plugin) {
    // The entry goes after the plug-in's own close has returned, so isOpen still answers true
    // during that call.
    if (auto const* s = api(plugin))
        s->close(plugin);
    std::lock_guard lock(pagesMutex());
    auto& pages = openPages();
    if (auto it = std::find(pages.begin(), pages.end(), plugin); it != pages.end())
        pages.erase(it);
}

double draw(clap_plugin_t const* plugin, ScreenCanvas& canvas, ScreenFocus const& focus) {
    auto const* s = api(plugin);
    if (!s)
        return 0.0;
    // The page gets a pointer to this copy, so the caller's focus stays as it was whatever the
    // page does with it.
    ScreenFocus copy = focus;
    auto const start = std::chrono::steady_clock::now();
    s->draw(plugin, &canvas, &kHost, &copy);
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

std::vector<std::uint32_t> cursorOrder(clap_plugin_t const* plugin) {
    auto const* s = api(plugin);
    if (!s || !s->cursor_order)
        return {};
    std::vector<std::uint32_t> ids(kCursorRoom);
    std::uint32_t const n = s->cursor_order(plugin, ids.data(), kCursorRoom);
    // The returned count may exceed the room offered: 3 keeps three ids, 300 is cut to the 256
    // that fit.
    ids.resize(std::min(n, kCursorRoom));
    return ids;
}

// Reading and clearing are one atomic step, so a request arriving in between isn't lost but shows
// at the next call.
bool takeRedraw() { return gRedraw.exchange(false, std::memory_order_acq_rel); }

// Draws of 3100, 3100 and 3100 microseconds pass twice and turn the page off at the third; 3100,
// 2900, 3100 leaves the count at 1. This sets pageOff and reports false, but closing the page is
// left to the caller.
bool account(FxPlugin& plugin, double micros) {
    if (micros <= kSlowDrawMicros) {
        plugin.slowDraws = 0;
        return true;
    }
    if (++plugin.slowDraws <= kSlowDrawsAllowed)
        return true;
    plugin.pageOff = true;
    logLine("%s: page turned off (draws took %.1f ms, over %.0f ms)", plugin.name.c_str(),
            micros / 1000.0, kSlowDrawMicros / 1000.0);
    return false;
}

bool isOpen(clap_plugin_t const* plugin) {
    std::lock_guard lock(pagesMutex());
    auto const& pages = openPages();
    return std::find(pages.begin(), pages.end(), plugin) != pages.end();
}

orvl_host_screen_t const* hostTable() { return &kHost; }

// Since the canvas paints nothing, the time is the page's own work plus its parameter lookups.
double testDraw(clap_plugin_t const* plugin, ScreenFocus const& focus) {
    NullCanvas canvas(plugin);
    return draw(plugin, canvas, focus);
}

}  // namespace orvl::screen

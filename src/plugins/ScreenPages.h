#pragma once
// A plug-in's own page on the unit's screen: finding, opening, drawing and
// closing it, carrying its redraw requests, and turning off slow pages.

#include <cstdint>
#include <vector>

#include "plugins/FxPlugin.h"
#include "clap/OrvlExtensions.h"
#include "clap/ScreenCanvas.h"

namespace orvl::screen {

orvl_plugin_screen_t const* api(clap_plugin_t const* plugin);
bool offers(clap_plugin_t const* plugin);
bool open(clap_plugin_t const* plugin);
void close(clap_plugin_t const* plugin);
// Microseconds the plug-in's draw took; 0 when it has no page.
double draw(clap_plugin_t const* plugin, ScreenCanvas& canvas, ScreenFocus const& focus);
std::vector<std::uint32_t> cursorOrder(clap_plugin_t const* plugin);
bool takeRedraw();
// Whether the page may stay on after a draw of this many microseconds.
bool account(FxPlugin& plugin, double micros);
// Whether the instance's page is open (takes the open-pages lock).
bool isOpen(clap_plugin_t const* plugin);
// The drawing table handed to pages; its canvas handle is a ScreenCanvas*.
orvl_host_screen_t const* hostTable();
// Draws a page once on a canvas that draws nothing; the draw's microseconds.
double testDraw(clap_plugin_t const* plugin, ScreenFocus const& focus);

}  // namespace orvl::screen

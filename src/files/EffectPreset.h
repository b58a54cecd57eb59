#pragma once
// Effect presets: the settings of one insert effect or plug-in instrument
// under a name, as a ".xpl" text in the maker's plug-in preset form. A
// preset of an own stock copy carries the maker's state of that effect; any
// other plug-in's carries our own "ORVLV1" text. Texts in memory only: the
// callers read and write the files.

#include <cstdint>
#include <string>

#include "model/FxSlot.h"
#include "plugins/FxPlugin.h"

namespace orvl::presets {

// How a preset file names its plug-in; `file` and `uid` must match to load.
struct Identity {
    std::string name;
    std::string manufacturer;
    std::string file;
    std::uint32_t uid = 0;  // 0 but for the stock copies
    bool instrument = false;
};

Identity identityOf(FxPlugin const& plugin);

// The whole file text for the slot's settings, dated now.
std::string toXml(FxPlugin const& plugin, FxSlot const& slot, std::string const& presetName);

// Loads a file's text into the slot of that plug-in. False leaves the slot as
// it was and puts a message for the musician into `error`.
bool fromXml(std::string const& text, FxPlugin const& plugin, FxSlot& slot, std::string& error);

namespace detail {

std::string esc(std::string const& text);
std::string unesc(std::string const& text);
// The unescaped content of the first element `tag`; `found` tells whether its start tag was there.
std::string body(std::string const& xml, std::string const& tag, bool* found = nullptr);
// The unescaped value of an attribute of the first element of that name.
std::string attr(std::string const& xml, std::string const& element, std::string const& attribute);

}  // namespace detail

}  // namespace orvl::presets

#pragma once
// The user's own themes as JSON files on internal storage, the theme list
// (user themes, then the built-ins), the theme in use ("theme.txt"), copies
// to and from the card and free names for copies. Main thread only.

#include <string>
#include <vector>

#include "ui/Theme.h"

namespace orvl::themes {

struct Entry {
    std::string name;
    int index = -1;  // 0..17 for a built-in theme, -1 for a user theme
};

struct ImportResult {
    int added = 0;
    int alreadyThere = 0;
    std::vector<std::string> notReadable;
};

juce::String toJson(std::string const& name, Theme const& t);
// False (and nothing changed) when the text is not a JSON object; bad or
// missing members fall back to the default theme's values.
bool fromJson(juce::String const& text, std::string& name, Theme& out);

std::string dir();  // internal root + "/Orvelin/Themes"
// The file of a theme in a folder, or empty for a name that could leave the
// folder ("", ".", "..", or one holding "/" or NUL).
std::string fileIn(std::string const& folder, std::string const& name);

std::vector<Entry> list();
bool load(std::string const& name, Theme& out);
bool save(std::string const& name, Theme const& t);

std::string inUse();
void setInUse(std::string const& name);
void applyInUse();

// False when the theme is unknown, the card is away or the file not written.
bool exportToSd(std::string const& name);
ImportResult importFromSd();

// The first "base N" (N from 2) no theme is named, at most 250 bytes, never
// cutting a character.
std::string freeName(std::string const& base);

// Bumped by every change to the set of themes or the theme in use.
int& generation();
// How many theme editors are open.
int& editorOpen();

}  // namespace orvl::themes

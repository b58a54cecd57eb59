#pragma once
// Small pure helpers about files that several parts of the program share:
// the maker's base-64 text of opaque state, which kind of older project a
// path holds, and which folders are the program's own bookkeeping.

#include <filesystem>
#include <string>
#include <vector>

namespace orvl {

// The text form of JUCE's MemoryBlock base-64 of some bytes, as the maker's
// projects store opaque state.
std::string juceBase64Encode(std::string const& bytes);

// Decodes the text form of JUCE's MemoryBlock base-64 ("<byte count>." and
// one character per 6 bits, lowest bits first). Empty for an invalid text or
// a byte count above 1 MiB.
std::string juceBase64Decode(std::string const& text);

// Kinds of older projects that can be loaded.
enum LegacyProjectKind : int {
    kNotLegacyProject = 0,
    kLegacyXmlProject = 1,  // the maker's older XML ".xpj"
    kMpc1000Project = 2,    // MPC1000/MPC2500 ".prj" or ALL file
    kMpc2000xlProject = 3,  // MPC2000XL ".aps" or ".mid"
};

// The kind of older project at `path`, from its extension and, for ".xpj",
// ".all" and ".mid", the first 64 bytes of the file.
int legacyProjectKind(std::string const& path);

// True for the program's bookkeeping folders, which the browsers never list:
// "[Previews]", names ending "_[ProjectData]", "_[AutoSave]" or
// "_[TrackData]", and the folders of `systemPaths` (compared lexically).
bool isSystemFolder(std::filesystem::path const& path, std::vector<std::string> const& systemPaths);

}  // namespace orvl

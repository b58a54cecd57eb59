#pragma once
// Whether a plug-in file can run on this unit, read from its ELF headers
// without loading it: format, processor, kind of file, an exported
// clap_entry, and the libraries and symbol versions it needs.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace orvl::compat {

struct System {
    std::uint16_t machine = 0;
    std::vector<std::string> libDirs;
};

struct Report {
    std::vector<std::string> problems;
    bool refused = false;  // not a plug-in for this unit at all

    std::string summary() const;
};

// The machine this program is built for and the folders searched for libraries.
System thisSystem();

// Never fails as a whole: unreadable or malformed files give a problem.
// Safe on any thread.
Report check(std::string const& path, System const& system);

namespace detail {

struct Own {
    std::vector<std::string> problems;
    bool refused = false;
    bool notRead = false;
    std::vector<std::string> needed;
    std::vector<std::string> runPaths;
    std::map<std::string, std::set<std::string>> versionsNeeded;
};

struct LibInfo {
    bool usable = false;
    std::set<std::string> versions;
};

Own readOwn(std::string const& path, std::uint16_t machine);
LibInfo readLib(std::string const& path, std::uint16_t machine);

struct VersionName {
    std::string base;  // up to and including the last '_'
    std::vector<std::uint64_t> numbers;
};
VersionName splitVersion(std::string const& name);
// Numbers compared one by one; a list that starts the other is lower.
bool versionLess(VersionName const& a, VersionName const& b);

// How many times a file has been opened and read by the check, for tests of
// the remembered results.
std::uint64_t fileReads();

}  // namespace detail

}  // namespace orvl::compat

#pragma once
// What the tests of plug-in files found and what the folder scan listed,
// kept across starts under text keys so that an unchanged file is neither
// tested nor loaded again. Files are known by a fingerprint of their size
// and content. Used on the catalogue thread only.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace orvl {

// Sets the cache file ("" = no cache), forgets every entry held and reads the
// new file at the next use.
void setPluginTestCache(std::string const& path);

namespace testcache {

// Every key ends with the tag; entries of older tags are dropped at the next save.
// It changes whenever the tests or what a kept list holds change.
inline constexpr char kTestTag[] = "tests 2026-11-24";
// A record whose texts together pass this ends the reading of the file.
inline constexpr std::size_t kRecordLimit = 16u * 1024 * 1024;
// Keys are short; a longer key line is damage.
inline constexpr std::size_t kKeyLimit = 4096;

extern std::string gPath;
extern std::map<std::string, std::pair<std::string, std::string>> gEntries;
extern bool gLoaded;

// Reads the file once per setting of the path; a damaged tail costs only the
// records from the damage on.
void load();
// Rewrites the file with every current-tag entry; on any failure the old
// file stays as it was. False when the file was not replaced.
bool save();

// "<size>-<16 hex digits of the hash>", or "" when the file can't be read.
std::string fingerprint(std::string const& file);

// The 64-bit FNV-1a variant the fingerprint uses, continued over chunks.
inline constexpr std::uint64_t kHashStart = 0x14650fb0739d0383ull;
std::uint64_t hashBytes(std::uint64_t hash, void const* data, std::size_t size);

}  // namespace testcache

}  // namespace orvl

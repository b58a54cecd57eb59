#pragma once
// The maker project's "samples" list: read into the project's samples on
// import, and the per-sample file stems and entries written on export.

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "model/Project.h"

namespace orvl {

namespace detect {
// "C Major" .. "B Major" for 0..11, "C Natural Minor" .. "B Natural Minor"
// for 12..23, "" otherwise.
std::string stockKeyName(int index);
}  // namespace detect

// Samples by the texts the layers name them by: each entry's path, then its
// name, a later entry winning.
using XpjSampleLookup = std::unordered_map<std::string, std::uint32_t>;

// Appends one sample per entry of the project object's "samples".
XpjSampleLookup importXpjSamples(nlohmann::json const& projectObject, Project& project);

// One file stem per sample, distinct after case folding, at most 251 bytes.
std::map<std::uint32_t, std::string> xpjFileStems(Project const& project);

// The entry of one sample: a copy of its kept entry (`kept` true) or of the
// template, with the stem as "name", the stem and ".wav" as "path" and the
// metadata the sample defines.
nlohmann::json xpjSampleEntry(nlohmann::json const& start, bool kept, Sample const& sample, std::string const& stem);

}  // namespace orvl

#pragma once
// Programs, samples and files for the .xpm tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "model/AudioPool.h"
#include "model/Project.h"

namespace orvl::test {

// Audio whose every value tells its frame and channel apart.
inline SampleAudio testAudio(std::uint64_t frames, std::uint16_t channels = 1, std::uint32_t rate = 44100,
                             int seed = 1) {
    SampleAudio a;
    a.rate = rate;
    a.channels = channels;
    a.data.resize(frames * channels);
    for (std::size_t i = 0; i < a.data.size(); ++i)
        a.data[i] = static_cast<float>(std::sin(0.001 * static_cast<double>(i + 1) * seed)) * 0.5f;
    return a;
}

// A sample of the project with its audio (made in memory: no source file).
inline std::uint32_t addSample(Project& p, AudioPool& pool, std::string const& name, std::uint64_t frames,
                               int seed = 1) {
    Sample& s = p.samples.emplace_back();
    s.id = p.newId();
    s.name = name;
    s.frames = frames;
    pool.set(s.id, testAudio(frames, 1, 44100, seed));
    return s.id;
}

inline Layer layerOn(std::uint32_t sample) {
    Layer l;
    l.sample = sample;
    return l;
}

inline std::string fileText(std::filesystem::path const& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The names in a folder, sorted.
inline std::vector<std::string> fileNames(std::filesystem::path const& dir) {
    std::vector<std::string> names;
    for (auto const& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

inline void writeText(std::filesystem::path const& path, std::string const& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// "" when the texts are equal, else the first line where they differ (a
// whole-text compare of a large document prints for too long).
inline std::string firstDifference(std::string const& got, std::string const& want) {
    if (got == want)
        return {};
    std::size_t line = 1;
    std::size_t start = 0;
    for (std::size_t i = 0; i < std::min(got.size(), want.size()); ++i) {
        if (got[i] != want[i])
            break;
        if (got[i] == '\n') {
            ++line;
            start = i + 1;
        }
    }
    auto lineOf = [&](std::string const& t) { return t.substr(start, t.find('\n', start) - start); };
    return "line " + std::to_string(line) + ": got \"" + lineOf(got) + "\", want \"" + lineOf(want) + "\"";
}

// The file as an outside XML checker sees it: "" when well-formed, else its complaint.
inline std::string xmllintSays(std::filesystem::path const& path) {
    std::string out;
    std::FILE* p = ::popen(("xmllint --noout '" + path.string() + "' 2>&1; echo \"exit $?\"").c_str(), "r");
    if (!p)
        return "xmllint could not be run";
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    ::pclose(p);
    return out == "exit 0\n" ? std::string() : out;
}

// A document around a "Program" element of the type with the given children.
inline std::string xpmDocument(std::string const& type, std::string const& children) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MPCVObject><Program type=\"" + type + "\">" + children +
           "</Program></MPCVObject>\n";
}

inline std::string instrument(int number, std::string const& children) {
    return "<Instrument number=\"" + std::to_string(number) + "\">" + children + "</Instrument>";
}

inline std::string layers(std::vector<std::string> const& each) {
    std::string s = "<Layers>";
    for (std::string const& l : each)
        s += "<Layer>" + l + "</Layer>";
    return s + "</Layers>";
}

inline std::string sampleLayer(std::string const& name, std::string const& more = "") {
    return "<SampleName>" + name + "</SampleName>" + more;
}

}  // namespace orvl::test

// Feeds arbitrary bytes to the project file reader and the .SND reader. The
// first byte picks the road: even packs the rest into a gzip stream for the
// JSON reader (own document or maker samples), odd hands the rest as it is to
// the .SND reader and to the form recognition.

#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "files/legacy/Snd.h"
#include "files/xpj/XpjImport.h"
#include "FuzzScratch.h"

namespace {

std::string scratchDir() { return orvl::fuzz::scratchDir("xpjfuzz"); }
void check(bool ok, char const* what) { orvl::fuzz::check(ok, "xpj fuzz", what); }

bool writeFile(std::string const& path, std::uint8_t const* data, std::size_t size, bool gzip) {
    if (gzip) {
        gzFile f = gzopen(path.c_str(), "wb1");
        if (!f)
            return false;
        bool const ok = size == 0 || gzwrite(f, data, static_cast<unsigned>(size)) == static_cast<int>(size);
        return gzclose(f) == Z_OK && ok;
    }
    return orvl::fuzz::writeInput(path, data, size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    if (size == 0 || size > (1u << 20))
        return 0;
    bool const json = (data[0] & 1) == 0;
    std::string const path = scratchDir() + (json ? "/in.xpj" : "/in.snd");
    if (!writeFile(path, data + 1, size - 1, json))
        return 0;

    if (json) {
        orvl::XpjImport const r = orvl::importXpjJson(path, 1u << 22);
        if (!r.ok) {
            check(!r.error.empty(), "a failed import without a reason");
            return 0;
        }
        check(r.project.xpjSource.str().size() == size - 1, "the kept text is not the file's");
        check(r.samples == r.project.samples.size() && r.programs == r.project.programs.size() &&
                  r.sequences == r.project.sequences.size(),
              "counts differ from the lists");
        check(r.header.find('{') == std::string::npos, "a brace in the header");
        return 0;
    }

    orvl::XpjImport const r = orvl::importXpj(path);
    check(!r.ok, "plain bytes imported");
    orvl::SampleAudio audio;
    orvl::snd::Info info;
    if (!orvl::snd::read(path, audio, &info))
        return 0;
    check(audio.channels == 1 || audio.channels == 2, "a channel count besides 1 and 2");
    check(!audio.data.empty() && audio.data.size() % audio.channels == 0, "a partial frame");
    check(audio.rate >= 4000, "a rate below 4000");
    for (float x : audio.data)
        check(x >= -1.0f && x < 1.0f, "a value out of range");
    check(info.form == 1 || info.form == 2 || info.form == 4, "an unknown form");
    return 0;
}

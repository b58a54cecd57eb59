// Feeds a process number, parameter values, a range and a small audio to the
// built-in processes' run functions (values clamped as the plug-in keeps
// them, the range limited as the host does), then to the engine directly with
// unchecked settings. No crash or undefined behaviour; from the run
// functions, finite audio in gives finite audio out, at the lengths the
// processes promise.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzScratch.h"
#include "fx/Registry.h"
#include "fx/ValueText.h"
#include "processes/ProcessEngine.h"

namespace {

void check(bool ok, char const* what) { orvl::fuzz::check(ok, "process fuzz", what); }

class Bytes {
public:
    Bytes(std::uint8_t const* data, std::size_t size) : data_(data), size_(size) {}
    template <class T>
    T take() {
        T v{};
        std::size_t const n = std::min(sizeof v, size_ - at_);
        std::memcpy(&v, data_ + at_, n);
        at_ += n;
        return v;
    }
    std::size_t left() const { return size_ - at_; }

private:
    std::uint8_t const* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

struct Result {
    std::string suffix;
    std::uint32_t rate, channels;
    std::vector<float> data;
};

struct Host {
    orvl::fx::ProcessHost host{};
    std::vector<Result> results;
    Host() {
        host.context = this;
        host.emit = [](orvl::fx::ProcessHost const* h, char const* suffix, uint32_t rate, uint32_t ch, uint64_t frames,
                       float const* data) {
            check(data != nullptr || frames * ch == 0, "a result points at no samples");
            static_cast<Host*>(h->context)
                ->results.push_back({suffix ? suffix : "?", rate, ch, std::vector<float>(data, data + frames * ch)});
            return true;
        };
        host.moved = [](orvl::fx::ProcessHost const*, uint64_t a, uint64_t b, uint64_t c, uint64_t d, bool) {
            check(a <= b && c <= d && d - c == b - a, "a point map that does not keep its length");
        };
    }
};

std::uint64_t framesOf(Result const& r) { return r.channels ? r.data.size() / r.channels : 0; }

void checkLengths(std::string const& id, Result const& r, std::uint64_t frames, std::uint64_t start, std::uint64_t end,
                  std::uint16_t channels, std::uint32_t flags) {
    std::uint64_t const n = framesOf(r);
    std::uint64_t const range = end - start;
    if (flags & 8u)
        check(n == frames && r.channels == channels, "a same-length process changed the length");
    if (id == "orvelin.process.discard" || id == "orvelin.process.extract")
        check(n == range, "the range has another length");
    else if (id == "orvelin.process.delete")
        check(n == frames - range, "delete left another length");
    else if (id == "orvelin.process.copy" || id == "orvelin.process.pitch_shift")
        check(n == frames, "the length changed");
    else if (id == "orvelin.process.stereo_to_mono")
        check(n == frames && r.channels == 1, "not one channel of the same length");
    else if (id == "orvelin.process.trim_silence")
        check(n >= 1 && n <= frames, "trim made the sample longer");
    else if (id == "orvelin.process.time_stretch")
        check(n >= frames - range + 1 && n <= frames - range + 4 * range + 1, "the stretch is outside 0.25 to 4");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    auto const& defs = orvl::fx::builtinProcesses();
    check(defs.size() == 17, "the processes are not linked in");
    Bytes in(data, size);
    std::uint8_t const which = in.take<std::uint8_t>();
    static constexpr std::uint32_t kRates[] = {0, 1000, 8000, 22050, 44100, 48000, 96000, 192000};
    std::uint32_t const rate = kRates[in.take<std::uint8_t>() % 8];
    auto const channels = static_cast<std::uint16_t>(in.take<std::uint8_t>() % 4);
    std::uint64_t start = in.take<std::uint16_t>();
    std::uint64_t end = in.take<std::uint16_t>();
    orvl::fx::ProcessDef const& def = *defs[which % defs.size()];
    std::vector<float> values;
    for (orvl::fx::ParamDef const& p : def.params)
        values.push_back(orvl::fx::clampValue(p, in.take<float>()));
    orvl::ProcParams raw;
    raw.normalizeDb = in.take<float>();
    raw.gainDb = in.take<float>();
    raw.fadeMs = in.take<std::int32_t>();
    raw.fadeShape = in.take<std::int8_t>();
    raw.monoMode = in.take<std::int8_t>();
    raw.targetRate = in.take<std::uint32_t>() % 192001;  // beyond that only the allocation grows
    raw.bitDepth = in.take<std::int8_t>();
    raw.antiAlias = in.take<std::uint8_t>() & 1;
    raw.clickStrength = in.take<std::int32_t>();
    raw.thresholdDb = in.take<float>();
    raw.byTempo = in.take<std::uint8_t>() & 1;
    raw.originalTempo = in.take<double>();
    raw.newTempo = in.take<double>();
    raw.newLengthPercent = in.take<double>();
    raw.semitones = in.take<std::int32_t>();
    raw.cents = in.take<std::int32_t>();
    raw.filterType = in.take<std::int32_t>();
    raw.filterCutoff = in.take<float>();
    raw.filterResonance = in.take<float>();

    orvl::SampleAudio audio;
    audio.rate = rate;
    audio.channels = channels;
    std::size_t const cap = rate == 0 ? 16 : 1024;  // few frames at rate 0, where a length in seconds means nothing
    while (in.left() >= 2 && audio.data.size() < cap * std::max<std::size_t>(channels, 1))
        audio.data.push_back(static_cast<float>(in.take<std::int16_t>()) / 32768.0f);
    std::uint64_t const frames = audio.frames();
    end = std::min(end, frames);
    start = std::min(start, end);

    Host host;
    bool const ok = def.run({&audio, start, end, values.data()}, &host.host);
    check(!ok || !host.results.empty(), "a run succeeded without a result");
    std::uint32_t const flags = def.flags(values.data());
    for (Result const& r : host.results) {
        for (float v : r.data)
            check(std::isfinite(v), "finite audio in gave a sample that is not finite");
        checkLengths(def.id, r, frames, start, end, channels, flags);
    }
    check(host.results.size() <= 2, "more than two results");

    // The engine with settings nobody checked.
    orvl::SampleAudio out, out2;
    auto const proc = static_cast<orvl::Proc>(which % 20);
    bool const ran = orvl::runProcess(proc, audio, start, end, raw, out, &out2);
    if (!ran)
        check(out.data.empty() && out2.data.empty(), "a refusal wrote an output");
    return 0;
}

#pragma once
// Static description of one built-in offline sample process. The processes
// fill these in; the wrapper in ProcessPlugin.h offers each as a CLAP plug-in.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fx/EffectDef.h"
#include "model/AudioPool.h"
#include "clap/OrvlExtensions.h"

namespace orvl::fx {

// What a run works on. START and END are already limited to the sample.
struct ProcessRequest {
    SampleAudio const* audio = nullptr;
    std::uint64_t start = 0;
    std::uint64_t end = 0;           // exclusive
    float const* values = nullptr;   // one per parameter
};

// The host's callbacks for results, progress and point maps.
using ProcessHost = ::orvl_process_host_t;

struct ProcessDef {
    std::string id;     // "orvelin.process." + short name
    std::string name;   // display name
    std::string scope;  // what it works on ("START to END", "whole sample")
    std::int32_t sortOrder = 0;
    std::vector<ParamDef> params;
    // Process flag bits for these values; empty: 0.
    std::function<std::uint32_t(float const* values)> flags;
    // Runs and hands results to the host; empty: the process cannot run.
    std::function<bool(ProcessRequest const& request, ProcessHost const* host)> run;
    // Whether a parameter matters for these values; empty: all shown.
    std::function<bool(int index, float const* values)> paramShown;
    // A starting value from the sample (rate and channel count only) and the
    // project's and the sample's tempo; true when `value` holds a proposal.
    std::function<bool(int index, SampleAudio const& sample, double const* tempos, float& value)> suggest;
    std::string version = "1.0.0";
};

}  // namespace orvl::fx

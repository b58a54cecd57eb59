#pragma once
// One instance of a sample-process plug-in, made for one run from a slot's
// settings, and the questions the sample screens ask a process about them.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/AudioPool.h"
#include "model/FxSlot.h"
#include "model/Sample.h"
#include "plugins/FxPlugin.h"

namespace orvl {

// One result of a sample process.
struct ProcessResult {
    std::string name;  // the suffix the plug-in gave; empty for none
    SampleAudio audio;
    bool hasMap = false;
    PointMap map;
};

class ClapProcess {
public:
    static std::unique_ptr<ClapProcess> create(FxPlugin const& plugin, FxSlot const& slot);
    ~ClapProcess();
    ClapProcess(ClapProcess const&) = delete;
    ClapProcess& operator=(ClapProcess const&) = delete;

    // True when the plug-in answered true and gave at least one result.
    bool run(SampleAudio const& audio, std::uint64_t start, std::uint64_t end, std::vector<ProcessResult>& out,
             std::function<bool(float)> progress);

    FxPlugin const* plugin = nullptr;
    clap_plugin_t const* instance = nullptr;

private:
    ClapProcess() = default;
};

std::uint32_t processFlags(FxPlugin const& plugin, FxSlot const& slot);
bool processParamShown(FxPlugin const& plugin, std::uint32_t paramId, FxSlot const& slot);
void processSuggest(FxPlugin const& plugin, FxSlot& slot, SampleAudio const& audio, double projectTempo,
                    double sampleTempo);

}  // namespace orvl

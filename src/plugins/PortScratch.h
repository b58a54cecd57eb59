#pragma once
// One instance's audio-port layout, with silent buffers for the inputs and
// discard buffers for the outputs nobody feeds or reads. Built once per
// instance, while it is not active, so the process call never allocates and
// hands the plug-in exactly the ports and channels it declared.

#include <cstdint>
#include <vector>

#include "clap/ClapAbi.h"

namespace orvl {

struct PortScratch {
    static constexpr std::uint32_t kMaxPorts = 256;
    static constexpr std::uint32_t kMaxChannels = 256;

    std::uint32_t inputPorts = 0;
    std::uint32_t outputPorts = 0;
    std::vector<std::uint32_t> inputChannels;
    std::vector<std::uint32_t> outputChannels;
    std::vector<clap_audio_buffer_t> inputs;
    std::vector<clap_audio_buffer_t> outputs;
    std::vector<float> silent;
    std::vector<float> discard;
    std::vector<float*> silentChannels;
    std::vector<float*> discardChannels;
    // Channel pointers of the main input, the side-chain (second) input and
    // the main output, as many as each port has (at least 2).
    std::vector<float*> firstInput;
    std::vector<float*> secondInput;
    std::vector<float*> firstOutput;

    static void setup(PortScratch& scratch, clap_plugin_t const* plugin, unsigned maxFrames);
};

}  // namespace orvl

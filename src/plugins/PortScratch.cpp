/*
 * Reads a plug-in's audio-port layout and sizes the buffers and pointer tables to fit it, with
 * defaults when the plug-in reports no ports.
 */
#include "plugins/PortScratch.h"

#include <algorithm>

namespace orvl {

void PortScratch::setup(PortScratch& s, clap_plugin_t const* plugin, unsigned maxFrames) {
    auto const* ports = plugin && plugin->get_extension
                            ? static_cast<clap_plugin_audio_ports_t const*>(plugin->get_extension(plugin, CLAP_EXT_AUDIO_PORTS))
                            : nullptr;
    bool const usable = ports && ports->count && ports->get;
    s.inputPorts = usable ? std::min(ports->count(plugin, true), kMaxPorts) : 0;
    s.outputPorts = usable ? std::min(ports->count(plugin, false), kMaxPorts) : 0;
    // At least one entry, of two channels, so that index 0 is valid below even without ports.
    s.inputChannels.assign(std::max(s.inputPorts, 1u), 2);
    s.outputChannels.assign(std::max(s.outputPorts, 1u), 2);
    std::uint32_t widest = 2;
    auto read = [&](bool input, std::uint32_t count, std::vector<std::uint32_t>& channels) {
        for (std::uint32_t i = 0; i < count; ++i) {
            clap_audio_port_info_t info{};
            if (ports->get(plugin, i, input, &info)) {
                channels[i] = std::min<std::uint32_t>(info.channel_count, kMaxChannels);
                widest = std::max(widest, channels[i]);
            } else {
                channels[i] = 1;
            }
        }
    };
    if (usable) {
        read(true, s.inputPorts, s.inputChannels);
        read(false, s.outputPorts, s.outputChannels);
    }
    s.inputs.assign(std::max(s.inputPorts, 2u), clap_audio_buffer_t{});
    s.outputs.assign(std::max(s.outputPorts, 1u), clap_audio_buffer_t{});
    s.silent.assign(std::max(maxFrames, 1u), 0.0f);
    s.discard.assign(std::max(maxFrames, 1u), 0.0f);
    // Every channel shares one buffer, so the tables need only be as long as the widest port. They
    // hold raw pointers, so silent and discard must not be resized afterwards.
    s.silentChannels.assign(widest, s.silent.data());
    s.discardChannels.assign(widest, s.discard.data());
    // inputChannels has a second entry only with two or more ports. Inputs of 1 and 6 channels
    // give firstInput 2 pointers and secondInput 6.
    std::uint32_t const second = s.inputPorts >= 2 ? std::max(2u, s.inputChannels[1]) : 2u;
    s.firstInput.assign(std::max(2u, s.inputChannels[0]), s.silent.data());
    s.secondInput.assign(second, s.silent.data());
    s.firstOutput.assign(std::max(2u, s.outputChannels[0]), s.discard.data());
}

}  // namespace orvl

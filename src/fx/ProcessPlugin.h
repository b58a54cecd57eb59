#pragma once
// The built-in sample processes as CLAP plug-ins: no audio ports, settings
// through clap.params, the work through the sample-process extension.

#include "fx/ProcessDef.h"
#include "clap/ClapAbi.h"

namespace orvl::fx {

// A process description's CLAP descriptor with its feature list.
// Stays where it was filled in: the descriptor points into it.
struct ProcessDescriptor {
    ProcessDef const* def = nullptr;
    clap_plugin_descriptor_t desc{};
    char const* features[2]{};

    ProcessDescriptor() = default;
    ProcessDescriptor(ProcessDescriptor const&) = delete;
    ProcessDescriptor& operator=(ProcessDescriptor const&) = delete;
};
void describe(ProcessDef const& def, ProcessDescriptor& out);

// Over every description of builtinProcesses(), in registry order.
clap_plugin_factory_t const* builtinProcessFactory();

clap_plugin_t* createProcessPlugin(ProcessDef const& def, clap_plugin_descriptor_t const* desc,
                                   clap_host_t const* host);

}  // namespace orvl::fx

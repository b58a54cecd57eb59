/*
 * Puts a plug-in file's own code through three checks inside a test child: listing its presets,
 * loading and unloading it twice, and drawing its pages. Each check opens the file with dlopen,
 * looks up clap_entry, calls init before asking for a factory, and calls deinit once it is done.
 * testStage is set ahead of the main steps because a crash ends the child, and the crash report
 * then names the step. The result is text that reaches the parent only after the procedure has
 * returned.
 */
#include "plugins/TestProcedures.h"

#include <dlfcn.h>
#include <unistd.h>

#include <vector>

#include "plugins/ClapHost.h"
#include "plugins/FxPlugin.h"
#include "plugins/PortScratch.h"
#include "plugins/PresetDiscovery.h"
#include "plugins/ScreenPages.h"
#include "plugins/TestRunner.h"
#include "clap/ClapAbi.h"
#include "clap/OrvlExtensions.h"

namespace orvl {

// A newline ends a report line and a TAB ends a field, so a TAB inside a preset's name would shift
// the fields after it. Each such character becomes one space, which keeps the length as it was.
std::string reportField(std::string text) {
    for (char& c : text)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return text;
}

std::string listPresets(std::string const& file) {
    testStage = "listing its presets";
    std::string report;
    // Runs only in the test child, which ends without closing the file.
    void* lib = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) return report;
    auto const* entry = static_cast<clap_plugin_entry_t const*>(::dlsym(lib, "clap_entry"));
    // Factories may be asked for only after init has returned true. A file that doesn't get this
    // far gives an empty report, just like one without presets.
    if (entry == nullptr || entry->init == nullptr || !entry->init(file.c_str())) return report;
    clap_preset_discovery_factory_t const* factory = nullptr;
    if (entry->get_factory != nullptr) {
        factory = static_cast<clap_preset_discovery_factory_t const*>(
            entry->get_factory(CLAP_PRESET_DISCOVERY_FACTORY_ID));
        // Some files know the factory only by its older draft id, so that is tried second. If
        // neither is known, factory stays null and is passed on as such.
        if (factory == nullptr)
            factory = static_cast<clap_preset_discovery_factory_t const*>(
                entry->get_factory(CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT));
    }
    for (FoundPreset const& found : discoverPresets(factory)) {
        auto const& p = found.preset;
        std::string ids;
        // The ids go into one field separated by spaces, so "a.b" and "c.d" become "a.b c.d". It
        // is the last field, and stays empty when there are no ids.
        for (auto const& id : found.pluginIds) {
            if (!ids.empty()) ids += ' ';
            ids += reportField(id);
        }
        report += "PRESET\t" + std::to_string(p.locationKind) + "\t" + reportField(p.location) + "\t" +
                  reportField(p.loadKey) + "\t" + reportField(p.name) + "\t" + reportField(p.category) + "\t" +
                  ids + "\n";
    }
    if (entry->deinit != nullptr) entry->deinit();
    return report;
}

namespace {

clap_input_events_t const kNoEvents = {
    nullptr, [](clap_input_events_t const*) -> std::uint32_t { return 0; },
    [](clap_input_events_t const*, std::uint32_t) -> clap_event_header_t const* { return nullptr; }};

// Takes one plug-in through its whole life, so that whatever it starts while running has had its
// chance to exist before the file is unloaded. A plug-in that can't be created or activated is
// skipped and doesn't fail the test.
void runForUnload(clap_plugin_factory_t const* factory, clap_plugin_descriptor_t const* desc) {
    testStage = "running a plugin (unload test)";
    FxPlugin record;
    record.id = desc->id;
    clap_plugin_t const* inst = createInstance(factory, record);
    if (inst == nullptr) return;
    constexpr std::uint32_t kFrames = 512;
    // Ports are asked only while the plug-in is not active.
    bool const process = inst->get_extension(inst, ORVL_EXT_SAMPLE_PROCESS) != nullptr;
    // The sample-process extension takes precedence: isInstrument isn't even asked when it is
    // there.
    bool const instrument = !process && isInstrument(inst, desc);
    record.instrument = instrument;
    readPluginInfo(record, inst);
    PortScratch scratch;
    PortScratch::setup(scratch, inst, kFrames);
    // kFrames is also the size of the scratch and the buffers, so no block may be larger. After a
    // failed activate only destroy is allowed, not deactivate.
    if (!inst->activate(inst, 44100.0, 1, kFrames)) {
        destroyInstance(inst);
        return;
    }
    std::vector<float> inL(kFrames), inR(kFrames), outL(kFrames), outR(kFrames);
    {
        // The mark lives just for this block: it covers start_processing to stop_processing and is
        // gone before deactivate, which is a main-thread call.
        AudioCallMark mark;
        if (inst->start_processing(inst)) {
            clap_input_events_t const* none = &kNoEvents;
            auto transport = transportFor(SongPos{});
            // Eight blocks of 512 frames make 4096 frames, about 93 ms at 44100 Hz. The input
            // vectors start out as zeros, so the plug-in is fed silence.
            for (int block = 0; block < 8; ++block)
                processPlugin(inst, inL.data(), inR.data(), outL.data(), outR.data(), kFrames, none, transport, -1,
                              instrument, nullptr, nullptr, 0, record.inChannels, record.outChannels, &scratch);
            inst->stop_processing(inst);
        }
    }
    inst->deactivate(inst);
    destroyInstance(inst);
}

}  // namespace

// The second pass loads the file after the first has closed it, which brings out trouble with
// state left over from the first load. A crash or hang returns nothing here; the parent learns of
// it from how the child ended.
std::string testUnload(std::string const& file) {
    for (int pass = 0; pass < 2; ++pass) {
        testStage = pass == 0 ? "loading (unload test)" : "loading again (unload test)";
        void* lib = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        auto const* entry =
            lib != nullptr ? static_cast<clap_plugin_entry_t const*>(::dlsym(lib, "clap_entry")) : nullptr;
        if (entry == nullptr || entry->init == nullptr || !entry->init(file.c_str()))
            return "FILE didn't load for the unload test\n";
        auto const* factory = entry->get_factory != nullptr
                                  ? static_cast<clap_plugin_factory_t const*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID))
                                  : nullptr;
        std::uint32_t count = factory != nullptr ? factory->get_plugin_count(factory) : 0;
        for (std::uint32_t i = 0; i < count; ++i) {
            clap_plugin_descriptor_t const* desc = factory->get_plugin_descriptor(factory, i);
            if (desc != nullptr && desc->id != nullptr) runForUnload(factory, desc);
        }
        testStage = "shutting the file down (unload test)";
        if (entry->deinit != nullptr) entry->deinit();
        testStage = "unloading the file (unload test)";
        ::dlclose(lib);
        // A thread the plug-in left behind would now run code that is no longer mapped, and the
        // pause gives it time to crash while the child still counts it. The default of 500 ms
        // becomes 500000 microseconds.
        testStage = "after unloading (unload test)";
        ::usleep(static_cast<useconds_t>(testLimits().unloadPauseMs) * 1000);
    }
    return "UNLOAD OK\n";
}

std::string testPages(std::string const& file) {
    testStage = "drawing its pages";
    std::string report;
    void* lib = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) return report;
    auto const* entry = static_cast<clap_plugin_entry_t const*>(::dlsym(lib, "clap_entry"));
    if (entry == nullptr || entry->init == nullptr || !entry->init(file.c_str())) return report;
    auto const* factory = entry->get_factory != nullptr
                              ? static_cast<clap_plugin_factory_t const*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID))
                              : nullptr;
    std::uint32_t count = factory != nullptr ? factory->get_plugin_count(factory) : 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        clap_plugin_descriptor_t const* desc = factory->get_plugin_descriptor(factory, i);
        if (desc == nullptr || desc->id == nullptr) continue;
        FxPlugin record;
        record.id = desc->id;
        clap_plugin_t const* inst = createInstance(factory, record);
        if (inst == nullptr) continue;
        // Plug-ins without a page add no line, so an empty report can also mean that there was
        // nothing to draw.
        if (screen::offers(inst)) {
            std::string problem;
            if (!screen::open(inst)) {
                problem = "page doesn't open";
            } else {
                // The first draw may set things up; the later ones must be quick.
                for (int d = 0; d < 6 && problem.empty(); ++d) {
                    // The focus alternates between 0 and 1 from draw to draw. Draws 1 to 5 are
                    // timed against 3000 microseconds each, and the first one over the limit ends
                    // the loop and gives a BAD line.
                    double micros = screen::testDraw(inst, ScreenFocus{d % 2, -1, false});
                    if (d > 0 && micros > 3000.0) problem = "page takes too long to draw";
                }
                screen::close(inst);
            }
            report += problem.empty() ? "OK " + record.id + "\n" : "BAD " + record.id + " " + problem + "\n";
        }
        destroyInstance(inst);
    }
    testStage = "closing the file";
    if (entry->deinit != nullptr) entry->deinit();
    return report;
}

}  // namespace orvl

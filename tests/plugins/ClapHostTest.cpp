/*
 * Tests the host side of the CLAP interface with a fake plug-in that lives in the test itself.
 * createInstance calls the factory, the factory hands out the Minimal that gNext points at, and
 * the test then plays the plug-in by calling back through the host pointer it was given. So gNext
 * has to be set before createInstance, and the Minimal has to outlive destroyInstance. The plug-in
 * log belongs to no single instance, which is why the log test empties it before comparing lines.
 * The last test covers the state streams, which need no instance.
 */
#include <gtest/gtest.h>

#include "Emulation.h"

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "plugins/ClapHost.h"
#include "platform/SystemProbes.h"

using namespace orvl;

namespace {

// Draining takes the lines out, so a call whose result is ignored serves to clear the log.
std::vector<std::string> drained() {
    std::vector<std::string> lines;
    drainPluginLog([&](char const* line) { lines.emplace_back(line); });
    return lines;
}

// A plug-in that only remembers its host and whether its callback ran.
struct Minimal {
    clap_plugin_t plugin{};
    clap_host_t const* host = nullptr;
    bool initOk = true;
    int callbacks = 0;
    int destroyed = 0;
};
// The factory is a plain C function pointer and can't capture anything, so the test passes its
// object through this global.
Minimal* gNext = nullptr;

// The id is ignored: whatever is asked for, the current Minimal comes back. The lambdas capture
// nothing, as C callbacks require, and find their object through plugin_data. destroy only counts,
// because the object belongs to the test.
clap_plugin_t const* createMinimal(clap_plugin_factory_t const*, clap_host_t const* host, char const*) {
    Minimal* m = gNext;
    m->host = host;
    m->plugin.plugin_data = m;
    m->plugin.init = [](clap_plugin_t const* p) { return static_cast<Minimal*>(p->plugin_data)->initOk; };
    m->plugin.destroy = [](clap_plugin_t const* p) { ++static_cast<Minimal*>(p->plugin_data)->destroyed; };
    m->plugin.on_main_thread = [](clap_plugin_t const* p) { ++static_cast<Minimal*>(p->plugin_data)->callbacks; };
    return &m->plugin;
}
// The only descriptor the factory lists. Asking for another id finds no match, which is how the
// fallback from name to id is reached.
clap_plugin_descriptor_t const kDesc{CLAP_VERSION_INIT, "test.minimal", "Minimal", "", "", "", "", "1", "", nullptr};
clap_plugin_factory_t const kFactory{[](clap_plugin_factory_t const*) { return 1u; },
                                     [](clap_plugin_factory_t const*, std::uint32_t) { return &kDesc; },
                                     createMinimal};

FxPlugin listed(char const* id) {
    FxPlugin p;
    p.id = id;
    return p;
}

}  // namespace

TEST(ClapHost, CreationNamesTheHostAndFailedInitDestroys) {
    Minimal ok;
    gNext = &ok;
    clap_plugin_t const* inst = createInstance(&kFactory, listed("test.minimal"));
    ASSERT_EQ(inst, &ok.plugin);
    ASSERT_NE(hostOf(inst), nullptr);
    // The record carries only an id, so this name can only come from the descriptor.
    EXPECT_EQ(hostOf(inst)->name, "Minimal");
    EXPECT_STREQ(ok.host->name, "Orvelin");
    EXPECT_EQ(ok.host->clap_version.major, 1u);
    EXPECT_EQ(ok.host->clap_version.minor, 2u);
    EXPECT_EQ(ok.host->clap_version.revision, 6u);
    destroyInstance(inst);
    EXPECT_EQ(ok.destroyed, 1);
    // The Minimal itself still exists here, so the null shows that the host has dropped its entry
    // for the pointer.
    EXPECT_EQ(hostOf(inst), nullptr);

    Minimal failing;
    failing.initOk = false;
    gNext = &failing;
    // A plug-in whose init fails has still been created, so it is destroyed exactly once and
    // leaves no host behind.
    EXPECT_EQ(createInstance(&kFactory, listed("test.other")), nullptr);
    EXPECT_EQ(failing.destroyed, 1);
    EXPECT_EQ(hostOf(&failing.plugin), nullptr);
}

TEST(ClapHost, AnswersItsExtensionsOnly) {
    Minimal m;
    gNext = &m;
    clap_plugin_t const* inst = createInstance(&kFactory, listed("test.unknown-id"));
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(hostOf(inst)->name, "test.unknown-id");  // no descriptor with its id
    struct Case {
        char const* id;
        bool answered;
    };
    // Ids have to match in full: "clap.log.x" starts with an id the host knows and still gets
    // null.
    Case const cases[] = {{"clap.log", true},          {"clap.thread-check", true}, {"clap.params", true},
                          {"clap.state", true},        {"clap.latency", true},      {"org.orvelin.screen-host/1", true},
                          {"clap.audio-ports", false}, {"clap.log.x", false},       {"", false}};
    for (Case const& c : cases)
        EXPECT_EQ(m.host->get_extension(m.host, c.id) != nullptr, c.answered) << c.id;
    EXPECT_EQ(m.host->get_extension(m.host, nullptr), nullptr);
    destroyInstance(inst);
}

TEST(ClapHost, LogDropsDebugNamesSeverityAndCutsLongLines) {
    drained();
    Minimal m;
    gNext = &m;
    clap_plugin_t const* inst = createInstance(&kFactory, listed("test.minimal"));
    auto const* log = static_cast<clap_host_log_t const*>(m.host->get_extension(m.host, CLAP_EXT_LOG));
    struct Case {
        std::int32_t severity;
        char const* want;  // null: nothing logged
    };
    // Severities below info are dropped, -1 included, while an unknown one above the known range,
    // 9, is kept and shown as "?".
    Case const cases[] = {{-1, nullptr},
                          {CLAP_LOG_DEBUG, nullptr},
                          {CLAP_LOG_INFO, "Minimal (info): hi"},
                          {CLAP_LOG_FATAL, "Minimal (fatal): hi"},
                          {CLAP_LOG_PLUGIN_MISBEHAVING, "Minimal (plugin misbehaving): hi"},
                          {9, "Minimal (?): hi"}};
    for (Case const& c : cases) {
        log->log(m.host, c.severity, "hi");
        std::vector<std::string> const lines = drained();
        if (c.want)
            EXPECT_EQ(lines, std::vector<std::string>{c.want}) << c.severity;
        else
            EXPECT_TRUE(lines.empty()) << c.severity;
    }
    // Three calls leave two lines: a null message logs nothing, and a null host is logged as "a
    // plugin".
    log->log(m.host, CLAP_LOG_ERROR, nullptr);
    log->log(nullptr, CLAP_LOG_ERROR, "x");
    log->log(m.host, CLAP_LOG_ERROR, std::string(400, 'y').c_str());
    std::vector<std::string> const lines = drained();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "a plugin (error): x");
    // The limit counts the whole line, so the prefix "Minimal (error): " takes 17 of the 255
    // characters.
    EXPECT_EQ(lines[1].size(), 255u);
    m.host->request_restart(m.host);
    EXPECT_EQ(drained(), std::vector<std::string>{"Minimal (info): asked to be restarted (not done)"});
    destroyInstance(inst);
}

TEST(ClapHost, ThreadCheckFollowsCreatorCatalogueAndAudioMarks) {
    ORVL_SKIP_UNDER_EMULATION();
    setCatalogueThread(std::this_thread::get_id());  // as the catalogue does on this thread
    Minimal m;
    auto const* check = static_cast<clap_host_thread_check_t const*>(nullptr);
    clap_plugin_t const* inst = nullptr;
    // Each flag starts as the opposite of what is expected, so a question that was never asked
    // fails the test.
    bool mainInCreator = false, audioInCreator = true, markedMain = true, markedAudio = false;
    bool otherMain = true, coreMain = true, coreAudio = false;
    std::thread creator([&] {
        gNext = &m;
        inst = createInstance(&kFactory, listed("test.minimal"));
        check = static_cast<clap_host_thread_check_t const*>(m.host->get_extension(m.host, CLAP_EXT_THREAD_CHECK));
        mainInCreator = check->is_main_thread(m.host);
        audioInCreator = check->is_audio_thread(m.host);
        {
            // The mark holds for this scope only. While it does, the creator counts as an audio
            // thread and no longer as the main one.
            AudioCallMark mark;
            markedMain = check->is_main_thread(m.host);
            markedAudio = check->is_audio_thread(m.host);
        }
        // Asked while the creator still runs, so the other thread has an id of its own.
        std::thread other([&] {
            otherMain = check->is_main_thread(m.host);
            // Setting this to 0 is enough to make the asking thread an audio thread. The test's
            // own thread stays unaffected, as isAudioThread shows further down.
            res::tCore = 0;
            coreMain = check->is_main_thread(m.host);
            coreAudio = check->is_audio_thread(m.host);
        });
        other.join();
    });
    // The flags are plain bools written on other threads, so they may be read only after this
    // join.
    creator.join();
    EXPECT_TRUE(mainInCreator);
    EXPECT_FALSE(audioInCreator);
    EXPECT_FALSE(markedMain);
    EXPECT_TRUE(markedAudio);
    EXPECT_FALSE(otherMain);  // neither the creator nor the catalogue's thread
    EXPECT_FALSE(coreMain);
    EXPECT_TRUE(coreAudio);
    EXPECT_FALSE(isAudioThread());
    // One main thread per instance: not also the catalogue's, for one made elsewhere.
    EXPECT_FALSE(check->is_main_thread(m.host));
    // Without a host there is no creator to compare with, and the catalogue's thread, which is
    // this one, decides.
    EXPECT_TRUE(check->is_main_thread(nullptr));
    destroyInstance(inst);
}

TEST(ClapHost, CallbacksRunOnceOnThePump) {
    ORVL_SKIP_UNDER_EMULATION();
    Minimal m;
    gNext = &m;
    clap_plugin_t const* inst = createInstance(&kFactory, listed("test.minimal"));
    pumpCallbacks();
    EXPECT_EQ(m.callbacks, 0);
    // Two requests made before a pump collapse into one call, and the second pump below finds
    // nothing left to do. The join makes sure both requests are in before pumping starts.
    std::thread([&] {
        m.host->request_callback(m.host);
        m.host->request_callback(m.host);
    }).join();
    pumpCallbacks();
    pumpCallbacks();
    EXPECT_EQ(m.callbacks, 1);
    destroyInstance(inst);
}

TEST(ClapHost, StateStreamsCopyWhatFitsAndAppend) {
    std::string const data = "abcdef";
    StateReader reader(data);
    char buf[4];
    // Six bytes through a four-byte buffer come out as 4, then 2, then 0 for the end of the data.
    EXPECT_EQ(reader.stream.read(&reader.stream, buf, 4), 4);
    EXPECT_EQ(std::string(buf, 4), "abcd");
    EXPECT_EQ(reader.stream.read(&reader.stream, buf, 4), 2);
    EXPECT_EQ(std::string(buf, 2), "ef");
    EXPECT_EQ(reader.stream.read(&reader.stream, buf, 4), 0);

    StateWriter writer;
    EXPECT_EQ(writer.stream.write(&writer.stream, "xy", 2), 2);
    EXPECT_EQ(writer.stream.write(&writer.stream, "z", 1), 1);
    EXPECT_EQ(writer.bytes, "xyz");

    clap_event_header_t ev{};
    // The discarding list reports success, so a plug-in never sees its events refused.
    EXPECT_TRUE(discardingOutput()->try_push(discardingOutput(), &ev));
}

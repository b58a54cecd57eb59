/*
 * Checks which audio buffers the host hands a plug-in for the ports it declares. The fake plug-in
 * answers the audio-ports extension from plain vectors and records, at each process call, the
 * channel counts and sample pointers it was given. A test fills in the port lists, has
 * PortScratch::setup read them into a layout, then runs processPlugin with that layout. The
 * recorded pointers are compared with the test's own buffers and with the layout's shared silent
 * and discard buffers, so the lists must be in place before setup.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "plugins/ClapHost.h"
#include "plugins/PortScratch.h"

using namespace orvl;

namespace {

// A plug-in with a given port layout that records the buffers it was handed.
struct Ports {
    // Zeroed, so apart from the three members set in the constructor every callback is null and
    // must not be called.
    clap_plugin_t plugin{};
    bool hasPorts = true;
    std::vector<std::uint32_t> in, out;
    std::vector<bool> readable;  // per input port; missing entries read fine
    // Grows by one entry per process call, while the other records are cleared at each call; tests
    // therefore look at back().
    std::vector<std::vector<std::uint32_t>> seenIn;  // channel counts per call
    std::vector<float const*> firstSamples;          // first channel of each input port
    std::vector<float*> outPorts;
    std::vector<std::uint32_t> seenOut;               // channel counts of the last call
    std::vector<float*> outChannels;                  // every output channel of the last call

    Ports() {
        // The callbacks find their object through this pointer, so a Ports must stay where it was
        // built: a copy's plugin would still point at the first object.
        plugin.plugin_data = this;
        plugin.get_extension = ext;
        // A C callback cannot capture anything, which is why the object is fetched through
        // plugin_data.
        plugin.process = [](clap_plugin_t const* p, clap_process_t const* pr) {
            Ports& self = of(p);
            std::vector<std::uint32_t> counts;
            self.firstSamples.clear();
            for (std::uint32_t i = 0; i < pr->audio_inputs_count; ++i) {
                counts.push_back(pr->audio_inputs[i].channel_count);
                // Flat over all ports: with inputs {2, 6, 1} there are nine entries, port 1
                // starting at index 2 and port 2 at index 8.
                for (std::uint32_t c = 0; c < pr->audio_inputs[i].channel_count; ++c)
                    self.firstSamples.push_back(pr->audio_inputs[i].data32[c]);
            }
            self.seenIn.push_back(counts);
            self.outPorts.clear();
            self.seenOut.clear();
            self.outChannels.clear();
            for (std::uint32_t i = 0; i < pr->audio_outputs_count; ++i) {
                self.seenOut.push_back(pr->audio_outputs[i].channel_count);
                // A port with no channels has no data32[0] to read, so it leaves no entry here,
                // though it still counts in seenOut.
                if (pr->audio_outputs[i].channel_count > 0)
                    self.outPorts.push_back(pr->audio_outputs[i].data32[0]);
                for (std::uint32_t c = 0; c < pr->audio_outputs[i].channel_count; ++c) {
                    self.outChannels.push_back(pr->audio_outputs[i].data32[c]);
                    // Writes through every output pointer, so each one must lead to at least one
                    // writable sample, including those whose sound nobody wants.
                    pr->audio_outputs[i].data32[c][0] = 1.0f;
                }
            }
            return static_cast<clap_process_status>(CLAP_PROCESS_CONTINUE);
        };
    }
    static Ports& of(clap_plugin_t const* p) { return *static_cast<Ports*>(p->plugin_data); }
    static void const* ext(clap_plugin_t const* p, char const* id) {
        // Static because the host keeps using the table after this call returns. One table serves
        // all objects, which is why its functions go through of(p).
        static clap_plugin_audio_ports_t const ports{
            [](clap_plugin_t const* p, bool input) {
                return static_cast<std::uint32_t>((input ? of(p).in : of(p).out).size());
            },
            [](clap_plugin_t const* p, std::uint32_t i, bool input, clap_audio_port_info_t* info) {
                Ports& self = of(p);
                auto const& list = input ? self.in : self.out;
                // Only inputs can be made unreadable. With readable {true, true, false} port 2
                // fails, and ports from 3 on, having no entry, read fine.
                if (i >= list.size() || (input && i < self.readable.size() && !self.readable[i]))
                    return false;
                // Nothing else in info is written, so the reader sees its own initial values
                // there.
                info->channel_count = list[i];
                return true;
            }};
        // The conditional binds last: the table is given when the id matches and hasPorts is set,
        // and null in every other case.
        return !std::strcmp(id, CLAP_EXT_AUDIO_PORTS) && of(p).hasPorts ? &ports : nullptr;
    }
};

}  // namespace

// Setup turns the declared ports into channel counts and buffers sized for the largest block.
TEST(PortScratch, LayoutFollowsTheDeclaredPorts) {
    Ports none;
    // Without the extension the layout assumes one stereo port each way.
    none.hasPorts = false;
    PortScratch s;
    PortScratch::setup(s, &none.plugin, 64);
    EXPECT_EQ(s.inputChannels, (std::vector<std::uint32_t>{2}));
    EXPECT_EQ(s.outputChannels, (std::vector<std::uint32_t>{2}));
    EXPECT_EQ(s.inputs.size(), 2u);
    EXPECT_EQ(s.outputs.size(), 1u);
    // One silent sample per frame of the largest block, so any undriven channel can point here.
    EXPECT_EQ(s.silent.size(), 64u);
    EXPECT_EQ(s.secondInput.size(), 2u);

    Ports many;
    // More ports than the layout takes: the 300 declared are cut to 256.
    many.in.assign(300, 1);
    many.in[1] = 6;
    many.out = {2, 1};
    many.readable = {true, true, false};
    PortScratch m;
    // A largest block of 0 frames still leaves one silent sample, so the silent pointer is never
    // null.
    PortScratch::setup(m, &many.plugin, 0);
    EXPECT_EQ(m.inputPorts, 256u);
    EXPECT_EQ(m.inputChannels.size(), 256u);
    EXPECT_EQ(m.inputChannels[1], 6u);
    EXPECT_EQ(m.inputChannels[2], 1u);  // unreadable: one channel
    // Six is the width of port 1, the side chain's port, and also the widest input here.
    EXPECT_EQ(m.secondInput.size(), 6u);
    EXPECT_EQ(m.silentChannels.size(), 6u);
    EXPECT_EQ(m.silent.size(), 1u);
    EXPECT_EQ(m.outputs.size(), 2u);
}

TEST(HostProcess, UndrivenPortsGetSilenceAndTheSideChainRidesOnPortOne) {
    Ports p;
    // Port 0 takes the program, port 1 the side chain, and port 2 is driven by nobody.
    p.in = {2, 6, 1};
    p.out = {2, 2};
    PortScratch s;
    PortScratch::setup(s, &p.plugin, 32);
    std::vector<float> inL(32, 0.5f), inR(32, 0.5f), outL(32), outR(32), sideL(32, 0.25f), sideR(32, 0.25f);
    clap_event_transport_t const t = transportFor(SongPos{});
    clap_input_events_t events{};
    // An empty event list: size gives 0, so there is no event for get to return.
    events.size = [](clap_input_events_t const*) { return 0u; };
    events.get = [](clap_input_events_t const*, std::uint32_t) { return static_cast<clap_event_header_t const*>(nullptr); };

    // The three counts before the layout are the side chain's, the main input's and the main
    // output's channels.
    ASSERT_TRUE(processPlugin(&p.plugin, inL.data(), inR.data(), outL.data(), outR.data(), 32, &events, t, -1, false,
                              sideL.data(), sideR.data(), 2, 2, 2, &s));
    EXPECT_EQ(p.seenIn.back(), (std::vector<std::uint32_t>{2, 6, 1}));
    ASSERT_EQ(p.firstSamples.size(), 9u);
    EXPECT_EQ(p.firstSamples[0], inL.data());
    // The stereo side chain fills the first two of port 1's six channels.
    EXPECT_EQ(p.firstSamples[2], sideL.data());
    EXPECT_EQ(p.firstSamples[3], sideR.data());
    // Channels 4 to 7 are the rest of port 1 and channel 8 is port 2. They all share the one
    // silent buffer.
    for (std::size_t c = 4; c < 9; ++c)
        EXPECT_EQ(p.firstSamples[c], s.silent.data()) << c;
    ASSERT_EQ(p.outPorts.size(), 2u);
    EXPECT_EQ(p.outPorts[0], outL.data());
    // The second output port needs somewhere to write, but its sound must not reach the caller's
    // buffers.
    EXPECT_EQ(p.outPorts[1], s.discard.data());

    // No side chain: ports 1 and up are silent.
    processPlugin(&p.plugin, inL.data(), inR.data(), outL.data(), outR.data(), 32, &events, t, -1, false, nullptr,
                  nullptr, 0, 2, 2, &s);
    // The port keeps its six channels without a side chain: the counts follow the declaration, not
    // what is connected.
    EXPECT_EQ(p.seenIn.back(), (std::vector<std::uint32_t>{2, 6, 1}));
    EXPECT_EQ(p.firstSamples[2], s.silent.data());

    // An instrument gets silence on every port it declares; without a layout, none.
    processPlugin(&p.plugin, nullptr, nullptr, outL.data(), outR.data(), 32, &events, t, -1, true, nullptr, nullptr, 0,
                  0, 2, &s);
    EXPECT_EQ(p.seenIn.back(), (std::vector<std::uint32_t>{2, 6, 1}));
    processPlugin(&p.plugin, nullptr, nullptr, outL.data(), outR.data(), 32, &events, t, -1, true, nullptr, nullptr, 0,
                  0, 2, nullptr);
    // Without a layout the host doesn't know the instrument's ports, so it hands over no input at
    // all.
    EXPECT_TRUE(p.seenIn.back().empty());
    // A layout too small for the block is not used.
    processPlugin(&p.plugin, inL.data(), inR.data(), outL.data(), outR.data(), 32, &events, t, -1, false, nullptr,
                  nullptr, 0, 1, 2, nullptr);
    // With no layout the one input port has the caller's channel count, 1 here, and not the 2 the
    // plug-in declared.
    EXPECT_EQ(p.seenIn.back(), (std::vector<std::uint32_t>{1}));
}

// Each case gives the declared ports, the counts the plug-in must see, and how many channels touch
// the caller's buffers. With four in and six out, two inputs carry audio and two are silent, while
// two outputs land and four are discarded.
TEST(HostProcess, APluginGetsExactlyThePortsAndChannelsItDeclared) {
    struct Case {
        char const* what;
        std::vector<std::uint32_t> in, out;
        bool instrument, side;
        std::vector<std::uint32_t> seenIn, seenOut;
        // For the wide side chain this is 4: two main channels and two of port 1's six.
        int fedIn;   // input channels that carry the program's audio (main, then side chain)
        int intoOut;  // output channels that land in the caller's buffers
    } const cases[] = {
        {"no ports at all", {}, {}, false, false, {}, {}, 0, 0},
        {"a generator: no input", {}, {2}, false, false, {}, {2}, 0, 2},
        {"an analyser: no output", {2}, {}, false, false, {2}, {}, 2, 0},
        {"mono in and out", {1}, {1}, false, false, {1}, {1}, 1, 1},
        {"four in, six out", {4}, {6}, false, false, {4}, {6}, 2, 2},
        {"a wide side chain", {2, 6}, {2}, false, true, {2, 6}, {2}, 4, 2},
        {"an instrument with notes only", {}, {2}, true, false, {}, {2}, 0, 2},
        {"an instrument with an input", {2}, {2, 2}, true, false, {2}, {2, 2}, 0, 2},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Ports p;
        p.in = c.in;
        p.out = c.out;
        PortScratch s;
        PortScratch::setup(s, &p.plugin, 16);
        std::vector<float> inL(16, 0.5f), inR(16, 0.5f), outL(16), outR(16), sideL(16, 0.25f), sideR(16, 0.25f);
        clap_input_events_t events{};
        events.size = [](clap_input_events_t const*) { return 0u; };
        events.get = [](clap_input_events_t const*, std::uint32_t) {
            return static_cast<clap_event_header_t const*>(nullptr);
        };
        // An instrument gets null inputs. The main input count is the first port's width, at most
        // 2, or 2 when no input is declared: a mono plug-in gets 1, a four-channel one gets 2.
        ASSERT_TRUE(processPlugin(&p.plugin, c.instrument ? nullptr : inL.data(), c.instrument ? nullptr : inR.data(),
                                  outL.data(), outR.data(), 16, &events, transportFor(SongPos{}), -1, c.instrument,
                                  c.side ? sideL.data() : nullptr, c.side ? sideR.data() : nullptr, c.side ? 2 : 0,
                                  c.in.empty() ? 2 : std::min<std::uint32_t>(c.in[0], 2), 2, &s));
        EXPECT_EQ(p.seenIn.back(), c.seenIn);
        EXPECT_EQ(p.seenOut, c.seenOut);
        float const* fed[] = {inL.data(), inR.data(), sideL.data(), sideR.data()};
        int carried = 0;
        for (float const* channel : p.firstSamples) {
            // The plug-in may read any channel it declared, so a null pointer is a failure even
            // where no audio is due.
            ASSERT_NE(channel, nullptr);
            carried += std::find(std::begin(fed), std::end(fed), channel) != std::end(fed) ? 1 : 0;
            // Whatever isn't one of the caller's four buffers must be the shared silence, not
            // memory left from elsewhere.
            if (channel != inL.data() && channel != inR.data() && channel != sideL.data() && channel != sideR.data()) {
                EXPECT_EQ(channel, s.silent.data());
            }
        }
        EXPECT_EQ(carried, c.fedIn);
        int landed = 0;
        // The same split for outputs: a channel lands in outL or outR, or else it must be the
        // discard buffer.
        for (float* channel : p.outChannels) {
            ASSERT_NE(channel, nullptr);
            if (channel == outL.data() || channel == outR.data()) {
                ++landed;
            } else {
                EXPECT_EQ(channel, s.discard.data());
            }
        }
        EXPECT_EQ(landed, c.intoOut);
    }
}

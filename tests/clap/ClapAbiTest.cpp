// Member offsets of the CLAP structs, worked out from the published member
// order and types for LP64, so that plug-ins built against the published ABI
// see the same layout as the host.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "clap/ClapAbi.h"
#include "clap/OrvlExtensions.h"

// Both are defined in the C source. C linkage lets the names match at link time, but it also
// leaves the signature out of the symbol, so a changed return type or parameter must be edited on
// both sides by hand.
extern "C" std::size_t orvl_test_clap_plugin_size_in_c(void);
extern "C" std::size_t orvl_test_transport_tempo_offset_in_c(void);

namespace {

// EXPECT rather than ASSERT lets a test run on after a mismatch, so one run lists each wrong
// offset in it. The cast keeps the comparison unsigned on both sides, and the stringised names say
// which member moved.
#define PIN(type, member, offset) EXPECT_EQ(offsetof(type, member), std::size_t(offset)) << #type "." #member

TEST(ClapAbi, CoreOffsets) {
    // The version struct ahead of this pointer is three 32-bit numbers, 12 bytes, so 8-byte
    // pointer alignment pushes init to 16. The same padding explains the 16 for id in the
    // descriptor.
    PIN(clap_plugin_entry_t, init, 16);
    PIN(clap_plugin_entry_t, get_factory, 32);
    PIN(clap_plugin_descriptor_t, id, 16);
    PIN(clap_plugin_descriptor_t, description, 72);
    PIN(clap_plugin_descriptor_t, features, 80);
    PIN(clap_plugin_t, plugin_data, 8);
    PIN(clap_plugin_t, init, 16);
    PIN(clap_plugin_t, activate, 32);
    PIN(clap_plugin_t, process, 72);
    PIN(clap_plugin_t, get_extension, 80);
    PIN(clap_plugin_t, on_main_thread, 88);
    PIN(clap_host_t, host_data, 16);
    PIN(clap_host_t, get_extension, 56);
    PIN(clap_host_t, request_callback, 80);
    PIN(clap_plugin_factory_t, create_plugin, 16);
    PIN(clap_process_t, frames_count, 8);
    // frames_count is 4 bytes at 8 and ends at 12; four bytes of padding then bring the transport
    // pointer to 16.
    PIN(clap_process_t, transport, 16);
    PIN(clap_process_t, audio_outputs, 32);
    PIN(clap_process_t, audio_inputs_count, 40);
    PIN(clap_process_t, audio_outputs_count, 44);
    PIN(clap_process_t, in_events, 48);
    PIN(clap_process_t, out_events, 56);
    PIN(clap_audio_buffer_t, channel_count, 16);
    PIN(clap_audio_buffer_t, latency, 20);
    PIN(clap_audio_buffer_t, constant_mask, 24);
}

// Events begin with the 16-byte header (flags at 12 plus 4 bytes), so a payload's first member
// sits at 16. A change in header size would shift the payload of every event struct here.
TEST(ClapAbi, EventOffsets) {
    PIN(clap_event_header_t, time, 4);
    PIN(clap_event_header_t, space_id, 8);
    PIN(clap_event_header_t, type, 10);
    PIN(clap_event_header_t, flags, 12);
    PIN(clap_event_note_t, note_id, 16);
    PIN(clap_event_note_t, port_index, 20);
    PIN(clap_event_note_t, channel, 22);
    PIN(clap_event_note_t, key, 24);
    // key is a 16-bit field at 24, ending at 26; the double needs 8-byte alignment and so lands on
    // 32.
    PIN(clap_event_note_t, velocity, 32);
    PIN(clap_event_note_expression_t, note_id, 20);
    PIN(clap_event_note_expression_t, value, 32);
    PIN(clap_event_param_value_t, param_id, 16);
    // The cookie is a pointer: param_id ends at 20, and alignment moves the cookie to 24. On a
    // 32-bit target this and later offsets would differ, which is why the numbers hold for LP64
    // only.
    PIN(clap_event_param_value_t, cookie, 24);
    PIN(clap_event_param_value_t, note_id, 32);
    PIN(clap_event_param_value_t, key, 40);
    PIN(clap_event_param_value_t, value, 48);
    PIN(clap_event_param_mod_t, amount, 48);
    PIN(clap_event_transport_t, flags, 16);
    PIN(clap_event_transport_t, song_pos_beats, 24);
    PIN(clap_event_transport_t, song_pos_seconds, 32);
    PIN(clap_event_transport_t, tempo, 40);
    PIN(clap_event_transport_t, loop_start_beats, 56);
    PIN(clap_event_transport_t, bar_start, 88);
    PIN(clap_event_transport_t, bar_number, 96);
    PIN(clap_event_transport_t, tsig_num, 100);
    PIN(clap_event_transport_t, tsig_denom, 102);
    PIN(clap_event_midi_t, port_index, 16);
    PIN(clap_event_midi_t, data, 18);
    PIN(clap_event_midi_sysex_t, buffer, 24);
    PIN(clap_event_midi_sysex_t, size, 32);
    PIN(clap_input_events_t, get, 16);
    PIN(clap_output_events_t, try_push, 8);
}

TEST(ClapAbi, ExtensionOffsets) {
    PIN(clap_param_info_t, flags, 4);
    PIN(clap_param_info_t, cookie, 8);
    PIN(clap_param_info_t, name, 16);
    // Fixed character arrays are embedded in the struct, so their capacities are part of the ABI.
    // name starts at 16 and holds 256 bytes, giving 272; module holds 1024, giving 1296 for
    // min_value.
    PIN(clap_param_info_t, module, 272);
    PIN(clap_param_info_t, min_value, 1296);
    PIN(clap_param_info_t, default_value, 1312);
    PIN(clap_plugin_params_t, flush, 40);
    PIN(clap_audio_port_info_t, name, 4);
    PIN(clap_audio_port_info_t, flags, 260);
    PIN(clap_audio_port_info_t, channel_count, 264);
    PIN(clap_audio_port_info_t, port_type, 272);
    PIN(clap_audio_port_info_t, in_place_pair, 280);
    PIN(clap_note_port_info_t, preferred_dialect, 8);
    PIN(clap_note_port_info_t, name, 12);
    PIN(clap_remote_controls_page_t, page_id, 256);
    PIN(clap_remote_controls_page_t, page_name, 260);
    PIN(clap_remote_controls_page_t, param_ids, 516);
    // Eight 32-bit parameter ids fill 516 to 548, so a different number of controls per page would
    // move this flag.
    PIN(clap_remote_controls_page_t, is_for_preset, 548);
    PIN(clap_host_preset_load_t, loaded, 8);
    PIN(clap_host_thread_check_t, is_audio_thread, 8);
    PIN(clap_preset_discovery_provider_descriptor_t, id, 16);
    PIN(clap_preset_discovery_provider_descriptor_t, vendor, 32);
    PIN(clap_preset_discovery_provider_t, init, 16);
    PIN(clap_preset_discovery_provider_t, get_metadata, 32);
    PIN(clap_preset_discovery_indexer_t, name, 16);
    PIN(clap_preset_discovery_indexer_t, indexer_data, 48);
    PIN(clap_preset_discovery_indexer_t, declare_location, 64);
    PIN(clap_preset_discovery_indexer_t, get_extension, 80);
    PIN(clap_preset_discovery_metadata_receiver_t, begin_preset, 16);
    PIN(clap_preset_discovery_metadata_receiver_t, set_flags, 40);
    PIN(clap_preset_discovery_metadata_receiver_t, add_feature, 72);
    PIN(clap_preset_discovery_metadata_receiver_t, add_extra_info, 80);
    PIN(clap_preset_discovery_location_t, name, 8);
    PIN(clap_preset_discovery_location_t, kind, 16);
    PIN(clap_preset_discovery_location_t, location, 24);
    PIN(clap_preset_discovery_soundpack_t, image_path, 48);
    PIN(clap_preset_discovery_soundpack_t, release_timestamp, 56);
    PIN(clap_preset_discovery_factory_t, create, 16);
}

// These structs are shared with plug-ins through the host's own extensions. Inserting or
// reordering members ahead of a pinned one normally breaks a check here, whereas a member appended
// after the last pinned one goes unnoticed.
TEST(ClapAbi, OwnExtensionOffsets) {
    PIN(orvl_host_screen_t, request_redraw, 0);
    PIN(orvl_host_screen_t, color, 8);
    PIN(orvl_host_screen_t, text, 56);
    PIN(orvl_host_screen_t, image, 72);
    PIN(orvl_plugin_screen_t, cursor_order, 24);
    PIN(orvl_screen_focus_t, cursor, 4);
    PIN(orvl_screen_focus_t, editing, 8);
    PIN(orvl_process_audio_t, frame_count, 8);
    PIN(orvl_process_audio_t, data, 16);
    PIN(orvl_process_host_t, emit, 8);
    PIN(orvl_process_host_t, moved, 24);
    PIN(orvl_plugin_sample_process_t, run, 24);
    PIN(orvl_plugin_param_hints_t, summary, 16);
    PIN(orvl_plugin_sidechain_bus_t, bus_param, 8);
}

// The left-hand values are computed by the C compiler and the right-hand ones by the C++ compiler,
// from the same headers. Size catches a difference anywhere that changes the plugin struct's
// total, and tempo stands behind several padded and 64-bit members.
TEST(ClapAbi, SameLayoutInC) {
    EXPECT_EQ(orvl_test_clap_plugin_size_in_c(), sizeof(clap_plugin_t));
    EXPECT_EQ(orvl_test_transport_tempo_offset_in_c(), offsetof(clap_event_transport_t, tempo));
}

// The suffixes are spelled out again instead of being derived from the macros, so renaming an id
// or changing its trailing number fails until this table is updated too.
TEST(ClapAbi, OwnIdsShareOnePrefix) {
    std::string const prefix = ORVL_EXT_PREFIX;
    // This has to be an ASSERT: it leaves the test before back() is called, which is undefined on
    // an empty string.
    ASSERT_GT(prefix.size(), 2u);
    EXPECT_EQ(prefix.back(), '.');
    struct Case {
        char const* id;
        char const* suffix;
    } const cases[] = {{ORVL_EXT_SCREEN, "screen/1"},           {ORVL_EXT_SCREEN_HOST, "screen-host/1"},
                       {ORVL_EXT_SAMPLE_PROCESS, "sample-process/1"}, {ORVL_EXT_PARAM_HINTS, "param-hints/1"},
                       {ORVL_EXT_PARAM_TEXT, "param-text/1"},     {ORVL_EXT_SIDECHAIN_BUS, "sidechain-bus/1"}};
    for (Case const& c : cases)
        EXPECT_EQ(std::string(c.id), prefix + c.suffix);
}

TEST(ClapAbi, Constants) {
    EXPECT_EQ(CLAP_INVALID_ID, 0xFFFFFFFFu);
    // This is 2 to the power 31, one more than a signed 32-bit integer can hold, so the literal
    // and the fixed-point beat arithmetic need 64 bits.
    EXPECT_EQ(CLAP_BEATTIME_FACTOR, 2147483648LL);
    EXPECT_EQ(CLAP_PROCESS_SLEEP, 4);
    EXPECT_EQ(CLAP_EVENT_MIDI2, 12);
    EXPECT_EQ(CLAP_TRANSPORT_IS_WITHIN_PRE_ROLL, 128);
    EXPECT_EQ(CLAP_PARAM_IS_AUTOMATABLE, 32);
    // Bits 15 and 16 straddle the 16-bit boundary, so parameter flags need a 32-bit field. The
    // offsets pinned above leave exactly four bytes for it, from 4 to 8.
    EXPECT_EQ(CLAP_PARAM_REQUIRES_PROCESS, 1 << 15);
    EXPECT_EQ(CLAP_PARAM_IS_ENUM, 1 << 16);
    EXPECT_EQ(CLAP_NOTE_DIALECT_MIDI2, 8);
    EXPECT_EQ(CLAP_LOG_PLUGIN_MISBEHAVING, 6);
    EXPECT_EQ(ORVL_PROCESS_SEVERAL, 32);
    // The pair brackets the compatibility boundary: 1.0.0 is accepted, while 0.9.9 is refused even
    // though its minor and revision numbers are higher, so the major number decides.
    EXPECT_TRUE(clap_version_is_compatible(clap_version_t{1, 0, 0}));
    EXPECT_FALSE(clap_version_is_compatible(clap_version_t{0, 9, 9}));
}

}  // namespace

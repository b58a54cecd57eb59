/* The parts of the CLAP plug-in ABI (1.2.x) that the host and the built-in
 * plug-ins use, declared once for both. Plug-ins on the card are built
 * against the published ABI, so every struct here is a plain C struct with
 * its members in the published order; the asserts at the end pin the LP64
 * layout (x86_64 and AArch64 Linux). Valid C11 and C++20. */
#ifndef ORVL_CLAP_CLAPABI_H
#define ORVL_CLAP_CLAPABI_H

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <assert.h>
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Scalars and constants ------------------------------------------- */

typedef uint32_t clap_id;
#define CLAP_INVALID_ID UINT32_MAX
#define CLAP_NAME_SIZE 256
#define CLAP_PATH_SIZE 1024

typedef int64_t clap_beattime;
typedef int64_t clap_sectime;
#define CLAP_BEATTIME_FACTOR (1LL << 31)
#define CLAP_SECTIME_FACTOR (1LL << 31)

typedef struct clap_version {
    uint32_t major;
    uint32_t minor;
    uint32_t revision;
} clap_version_t;

/* What this program writes into its own descriptors, host record and indexer. */
#define CLAP_VERSION_MAJOR 1
#define CLAP_VERSION_MINOR 2
#define CLAP_VERSION_REVISION 6
#define CLAP_VERSION_INIT {CLAP_VERSION_MAJOR, CLAP_VERSION_MINOR, CLAP_VERSION_REVISION}

static inline bool clap_version_is_compatible(clap_version_t v) { return v.major >= 1; }

/* Process status */
typedef int32_t clap_process_status;
enum {
    CLAP_PROCESS_ERROR = 0,
    CLAP_PROCESS_CONTINUE = 1,
    CLAP_PROCESS_CONTINUE_IF_NOT_QUIET = 2,
    CLAP_PROCESS_TAIL = 3,
    CLAP_PROCESS_SLEEP = 4
};

/* Events */
#define CLAP_CORE_EVENT_SPACE_ID 0
enum { CLAP_EVENT_IS_LIVE = 1 << 0, CLAP_EVENT_DONT_RECORD = 1 << 1 };
enum {
    CLAP_EVENT_NOTE_ON = 0,
    CLAP_EVENT_NOTE_OFF = 1,
    CLAP_EVENT_NOTE_CHOKE = 2,
    CLAP_EVENT_NOTE_END = 3,
    CLAP_EVENT_NOTE_EXPRESSION = 4,
    CLAP_EVENT_PARAM_VALUE = 5,
    CLAP_EVENT_PARAM_MOD = 6,
    CLAP_EVENT_PARAM_GESTURE_BEGIN = 7,
    CLAP_EVENT_PARAM_GESTURE_END = 8,
    CLAP_EVENT_TRANSPORT = 9,
    CLAP_EVENT_MIDI = 10,
    CLAP_EVENT_MIDI_SYSEX = 11,
    CLAP_EVENT_MIDI2 = 12
};
enum {
    CLAP_TRANSPORT_HAS_TEMPO = 1 << 0,
    CLAP_TRANSPORT_HAS_BEATS_TIMELINE = 1 << 1,
    CLAP_TRANSPORT_HAS_SECONDS_TIMELINE = 1 << 2,
    CLAP_TRANSPORT_HAS_TIME_SIGNATURE = 1 << 3,
    CLAP_TRANSPORT_IS_PLAYING = 1 << 4,
    CLAP_TRANSPORT_IS_RECORDING = 1 << 5,
    CLAP_TRANSPORT_IS_LOOP_ACTIVE = 1 << 6,
    CLAP_TRANSPORT_IS_WITHIN_PRE_ROLL = 1 << 7
};

/* Parameter info flags */
enum {
    CLAP_PARAM_IS_STEPPED = 1 << 0,
    CLAP_PARAM_IS_PERIODIC = 1 << 1,
    CLAP_PARAM_IS_HIDDEN = 1 << 2,
    CLAP_PARAM_IS_READONLY = 1 << 3,
    CLAP_PARAM_IS_BYPASS = 1 << 4,
    CLAP_PARAM_IS_AUTOMATABLE = 1 << 5,
    CLAP_PARAM_IS_AUTOMATABLE_PER_NOTE_ID = 1 << 6,
    CLAP_PARAM_IS_AUTOMATABLE_PER_KEY = 1 << 7,
    CLAP_PARAM_IS_AUTOMATABLE_PER_CHANNEL = 1 << 8,
    CLAP_PARAM_IS_AUTOMATABLE_PER_PORT = 1 << 9,
    CLAP_PARAM_IS_MODULATABLE = 1 << 10,
    CLAP_PARAM_IS_MODULATABLE_PER_NOTE_ID = 1 << 11,
    CLAP_PARAM_IS_MODULATABLE_PER_KEY = 1 << 12,
    CLAP_PARAM_IS_MODULATABLE_PER_CHANNEL = 1 << 13,
    CLAP_PARAM_IS_MODULATABLE_PER_PORT = 1 << 14,
    CLAP_PARAM_REQUIRES_PROCESS = 1 << 15,
    CLAP_PARAM_IS_ENUM = 1 << 16
};
enum {
    CLAP_PARAM_RESCAN_VALUES = 1 << 0,
    CLAP_PARAM_RESCAN_TEXT = 1 << 1,
    CLAP_PARAM_RESCAN_INFO = 1 << 2,
    CLAP_PARAM_RESCAN_ALL = 1 << 3
};
enum { CLAP_PARAM_CLEAR_ALL = 1 << 0, CLAP_PARAM_CLEAR_AUTOMATIONS = 1 << 1, CLAP_PARAM_CLEAR_MODULATIONS = 1 << 2 };

/* Audio and note ports */
enum {
    CLAP_AUDIO_PORT_IS_MAIN = 1 << 0,
    CLAP_AUDIO_PORT_SUPPORTS_64BITS = 1 << 1,
    CLAP_AUDIO_PORT_PREFERS_64BITS = 1 << 2,
    CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE = 1 << 3
};
#define CLAP_PORT_MONO "mono"
#define CLAP_PORT_STEREO "stereo"
enum {
    CLAP_NOTE_DIALECT_CLAP = 1 << 0,
    CLAP_NOTE_DIALECT_MIDI = 1 << 1,
    CLAP_NOTE_DIALECT_MIDI_MPE = 1 << 2,
    CLAP_NOTE_DIALECT_MIDI2 = 1 << 3
};
#define CLAP_REMOTE_CONTROLS_COUNT 8

/* Log severities */
typedef int32_t clap_log_severity;
enum {
    CLAP_LOG_DEBUG = 0,
    CLAP_LOG_INFO = 1,
    CLAP_LOG_WARNING = 2,
    CLAP_LOG_ERROR = 3,
    CLAP_LOG_FATAL = 4,
    CLAP_LOG_HOST_MISBEHAVING = 5,
    CLAP_LOG_PLUGIN_MISBEHAVING = 6
};

/* Preset discovery */
enum { CLAP_PRESET_DISCOVERY_LOCATION_FILE = 0, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN = 1 };
enum {
    CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT = 1 << 0,
    CLAP_PRESET_DISCOVERY_IS_USER_CONTENT = 1 << 1,
    CLAP_PRESET_DISCOVERY_IS_DEMO_CONTENT = 1 << 2,
    CLAP_PRESET_DISCOVERY_IS_FAVORITE = 1 << 3
};

/* ---- Factory, extension and feature ids ------------------------------- */

#define CLAP_PLUGIN_FACTORY_ID "clap.plugin-factory"
#define CLAP_PRESET_DISCOVERY_FACTORY_ID "clap.preset-discovery-factory/2"
#define CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT "clap.preset-discovery-factory/draft-2"
#define CLAP_EXT_PARAMS "clap.params"
#define CLAP_EXT_STATE "clap.state"
#define CLAP_EXT_TAIL "clap.tail"
#define CLAP_EXT_LATENCY "clap.latency"
#define CLAP_EXT_AUDIO_PORTS "clap.audio-ports"
#define CLAP_EXT_NOTE_PORTS "clap.note-ports"
#define CLAP_EXT_REMOTE_CONTROLS "clap.remote-controls/2"
#define CLAP_EXT_REMOTE_CONTROLS_COMPAT "clap.remote-controls.draft/2"
#define CLAP_EXT_PRESET_LOAD "clap.preset-load/2"
#define CLAP_EXT_PRESET_LOAD_COMPAT "clap.preset-load.draft/2"
#define CLAP_EXT_LOG "clap.log"
#define CLAP_EXT_THREAD_CHECK "clap.thread-check"

#define CLAP_PLUGIN_FEATURE_INSTRUMENT "instrument"
#define CLAP_PLUGIN_FEATURE_AUDIO_EFFECT "audio-effect"
#define CLAP_PLUGIN_FEATURE_NOTE_EFFECT "note-effect"
#define CLAP_PLUGIN_FEATURE_MONO "mono"
#define CLAP_PLUGIN_FEATURE_STEREO "stereo"
#define CLAP_PLUGIN_FEATURE_SURROUND "surround"
#define CLAP_PLUGIN_FEATURE_AMBISONIC "ambisonic"

/* ---- Core structs ----------------------------------------------------- */

struct clap_plugin;
struct clap_host;
struct clap_process;

typedef struct clap_plugin_entry {
    clap_version_t clap_version;
    bool (*init)(const char* plugin_path);
    void (*deinit)(void);
    const void* (*get_factory)(const char* factory_id);
} clap_plugin_entry_t;

typedef struct clap_plugin_descriptor {
    clap_version_t clap_version;
    const char* id;
    const char* name;
    const char* vendor;
    const char* url;
    const char* manual_url;
    const char* support_url;
    const char* version;
    const char* description;
    const char* const* features; /* null-terminated */
} clap_plugin_descriptor_t;

typedef struct clap_plugin {
    const clap_plugin_descriptor_t* desc;
    void* plugin_data;
    bool (*init)(const struct clap_plugin* plugin);
    void (*destroy)(const struct clap_plugin* plugin);
    bool (*activate)(const struct clap_plugin* plugin, double sample_rate, uint32_t min_frames_count,
                     uint32_t max_frames_count);
    void (*deactivate)(const struct clap_plugin* plugin);
    bool (*start_processing)(const struct clap_plugin* plugin);
    void (*stop_processing)(const struct clap_plugin* plugin);
    void (*reset)(const struct clap_plugin* plugin);
    clap_process_status (*process)(const struct clap_plugin* plugin, const struct clap_process* process);
    const void* (*get_extension)(const struct clap_plugin* plugin, const char* id);
    void (*on_main_thread)(const struct clap_plugin* plugin);
} clap_plugin_t;

typedef struct clap_host {
    clap_version_t clap_version;
    void* host_data;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    const void* (*get_extension)(const struct clap_host* host, const char* extension_id);
    void (*request_restart)(const struct clap_host* host);
    void (*request_process)(const struct clap_host* host);
    void (*request_callback)(const struct clap_host* host);
} clap_host_t;

typedef struct clap_plugin_factory {
    uint32_t (*get_plugin_count)(const struct clap_plugin_factory* factory);
    const clap_plugin_descriptor_t* (*get_plugin_descriptor)(const struct clap_plugin_factory* factory,
                                                             uint32_t index);
    const clap_plugin_t* (*create_plugin)(const struct clap_plugin_factory* factory, const clap_host_t* host,
                                          const char* plugin_id);
} clap_plugin_factory_t;

/* ---- Events ----------------------------------------------------------- */

typedef struct clap_event_header {
    uint32_t size; /* the whole event */
    uint32_t time; /* frame in the block */
    uint16_t space_id;
    uint16_t type;
    uint32_t flags;
} clap_event_header_t;

typedef struct clap_event_note {
    clap_event_header_t header;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    double velocity;
} clap_event_note_t;

typedef struct clap_event_note_expression {
    clap_event_header_t header;
    int32_t expression_id;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    double value;
} clap_event_note_expression_t;

typedef struct clap_event_param_value {
    clap_event_header_t header;
    clap_id param_id;
    void* cookie;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    double value;
} clap_event_param_value_t;

typedef struct clap_event_param_mod {
    clap_event_header_t header;
    clap_id param_id;
    void* cookie;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    double amount;
} clap_event_param_mod_t;

typedef struct clap_event_transport {
    clap_event_header_t header;
    uint32_t flags;
    clap_beattime song_pos_beats;
    clap_sectime song_pos_seconds;
    double tempo;
    double tempo_inc;
    clap_beattime loop_start_beats;
    clap_beattime loop_end_beats;
    clap_sectime loop_start_seconds;
    clap_sectime loop_end_seconds;
    clap_beattime bar_start;
    int32_t bar_number;
    uint16_t tsig_num;
    uint16_t tsig_denom;
} clap_event_transport_t;

typedef struct clap_event_midi {
    clap_event_header_t header;
    uint16_t port_index;
    uint8_t data[3];
} clap_event_midi_t;

typedef struct clap_event_midi_sysex {
    clap_event_header_t header;
    uint16_t port_index;
    const uint8_t* buffer;
    uint32_t size;
} clap_event_midi_sysex_t;

typedef struct clap_input_events {
    void* ctx;
    uint32_t (*size)(const struct clap_input_events* list);
    const clap_event_header_t* (*get)(const struct clap_input_events* list, uint32_t index);
} clap_input_events_t;

typedef struct clap_output_events {
    void* ctx;
    bool (*try_push)(const struct clap_output_events* list, const clap_event_header_t* event);
} clap_output_events_t;

/* ---- Processing ------------------------------------------------------- */

typedef struct clap_audio_buffer {
    float** data32;
    double** data64;
    uint32_t channel_count;
    uint32_t latency;
    uint64_t constant_mask;
} clap_audio_buffer_t;

typedef struct clap_process {
    int64_t steady_time;
    uint32_t frames_count;
    const clap_event_transport_t* transport;
    const clap_audio_buffer_t* audio_inputs;
    clap_audio_buffer_t* audio_outputs;
    uint32_t audio_inputs_count;
    uint32_t audio_outputs_count;
    const clap_input_events_t* in_events;
    const clap_output_events_t* out_events;
} clap_process_t;

/* ---- Streams ---------------------------------------------------------- */

typedef struct clap_istream {
    void* ctx;
    int64_t (*read)(const struct clap_istream* stream, void* buffer, uint64_t size);
} clap_istream_t;

typedef struct clap_ostream {
    void* ctx;
    int64_t (*write)(const struct clap_ostream* stream, const void* buffer, uint64_t size);
} clap_ostream_t;

/* ---- Extensions ------------------------------------------------------- */

typedef struct clap_param_info {
    clap_id id;
    uint32_t flags;
    void* cookie;
    char name[CLAP_NAME_SIZE];
    char module[CLAP_PATH_SIZE];
    double min_value;
    double max_value;
    double default_value;
} clap_param_info_t;

typedef struct clap_plugin_params {
    uint32_t (*count)(const clap_plugin_t* plugin);
    bool (*get_info)(const clap_plugin_t* plugin, uint32_t param_index, clap_param_info_t* param_info);
    bool (*get_value)(const clap_plugin_t* plugin, clap_id param_id, double* out_value);
    bool (*value_to_text)(const clap_plugin_t* plugin, clap_id param_id, double value, char* out_buffer,
                          uint32_t out_buffer_capacity);
    bool (*text_to_value)(const clap_plugin_t* plugin, clap_id param_id, const char* param_value_text,
                          double* out_value);
    void (*flush)(const clap_plugin_t* plugin, const clap_input_events_t* in, const clap_output_events_t* out);
} clap_plugin_params_t;

typedef struct clap_host_params {
    void (*rescan)(const clap_host_t* host, uint32_t flags);
    void (*clear)(const clap_host_t* host, clap_id param_id, uint32_t flags);
    void (*request_flush)(const clap_host_t* host);
} clap_host_params_t;

typedef struct clap_plugin_state {
    bool (*save)(const clap_plugin_t* plugin, const clap_ostream_t* stream);
    bool (*load)(const clap_plugin_t* plugin, const clap_istream_t* stream);
} clap_plugin_state_t;

typedef struct clap_host_state {
    void (*mark_dirty)(const clap_host_t* host);
} clap_host_state_t;

typedef struct clap_plugin_tail {
    uint32_t (*get)(const clap_plugin_t* plugin);
} clap_plugin_tail_t;

typedef struct clap_plugin_latency {
    uint32_t (*get)(const clap_plugin_t* plugin);
} clap_plugin_latency_t;

typedef struct clap_host_latency {
    void (*changed)(const clap_host_t* host);
} clap_host_latency_t;

typedef struct clap_host_tail {
    void (*changed)(const clap_host_t* host);
} clap_host_tail_t;

typedef struct clap_audio_port_info {
    clap_id id;
    char name[CLAP_NAME_SIZE];
    uint32_t flags;
    uint32_t channel_count;
    const char* port_type;
    clap_id in_place_pair;
} clap_audio_port_info_t;

typedef struct clap_plugin_audio_ports {
    uint32_t (*count)(const clap_plugin_t* plugin, bool is_input);
    bool (*get)(const clap_plugin_t* plugin, uint32_t index, bool is_input, clap_audio_port_info_t* info);
} clap_plugin_audio_ports_t;

typedef struct clap_note_port_info {
    clap_id id;
    uint32_t supported_dialects;
    uint32_t preferred_dialect;
    char name[CLAP_NAME_SIZE];
} clap_note_port_info_t;

typedef struct clap_plugin_note_ports {
    uint32_t (*count)(const clap_plugin_t* plugin, bool is_input);
    bool (*get)(const clap_plugin_t* plugin, uint32_t index, bool is_input, clap_note_port_info_t* info);
} clap_plugin_note_ports_t;

typedef struct clap_remote_controls_page {
    char section_name[CLAP_NAME_SIZE];
    clap_id page_id;
    char page_name[CLAP_NAME_SIZE];
    clap_id param_ids[CLAP_REMOTE_CONTROLS_COUNT];
    bool is_for_preset;
} clap_remote_controls_page_t;

typedef struct clap_plugin_remote_controls {
    uint32_t (*count)(const clap_plugin_t* plugin);
    bool (*get)(const clap_plugin_t* plugin, uint32_t page_index, clap_remote_controls_page_t* page);
} clap_plugin_remote_controls_t;

typedef struct clap_plugin_preset_load {
    bool (*from_location)(const clap_plugin_t* plugin, uint32_t location_kind, const char* location,
                          const char* load_key);
} clap_plugin_preset_load_t;

typedef struct clap_host_preset_load {
    void (*on_error)(const clap_host_t* host, uint32_t location_kind, const char* location, const char* load_key,
                     int32_t os_error, const char* msg);
    void (*loaded)(const clap_host_t* host, uint32_t location_kind, const char* location, const char* load_key);
} clap_host_preset_load_t;

typedef struct clap_host_log {
    void (*log)(const clap_host_t* host, clap_log_severity severity, const char* msg);
} clap_host_log_t;

typedef struct clap_host_thread_check {
    bool (*is_main_thread)(const clap_host_t* host);
    bool (*is_audio_thread)(const clap_host_t* host);
} clap_host_thread_check_t;

/* ---- Preset discovery ------------------------------------------------- */

typedef struct clap_universal_plugin_id {
    const char* abi; /* "clap" */
    const char* id;
} clap_universal_plugin_id_t;

typedef struct clap_preset_discovery_filetype {
    const char* name;
    const char* description;
    const char* file_extension;
} clap_preset_discovery_filetype_t;

typedef struct clap_preset_discovery_location {
    uint32_t flags;
    const char* name;
    uint32_t kind;
    const char* location;
} clap_preset_discovery_location_t;

typedef struct clap_preset_discovery_soundpack {
    uint32_t flags;
    const char* id;
    const char* name;
    const char* description;
    const char* homepage_url;
    const char* vendor;
    const char* image_path;
    uint64_t release_timestamp;
} clap_preset_discovery_soundpack_t;

typedef struct clap_preset_discovery_metadata_receiver {
    void* receiver_data;
    void (*on_error)(const struct clap_preset_discovery_metadata_receiver* receiver, int32_t os_error,
                     const char* error_message);
    bool (*begin_preset)(const struct clap_preset_discovery_metadata_receiver* receiver, const char* name,
                         const char* load_key);
    void (*add_plugin_id)(const struct clap_preset_discovery_metadata_receiver* receiver,
                          const clap_universal_plugin_id_t* plugin_id);
    void (*set_soundpack_id)(const struct clap_preset_discovery_metadata_receiver* receiver,
                             const char* soundpack_id);
    void (*set_flags)(const struct clap_preset_discovery_metadata_receiver* receiver, uint32_t flags);
    void (*add_creator)(const struct clap_preset_discovery_metadata_receiver* receiver, const char* creator);
    void (*set_description)(const struct clap_preset_discovery_metadata_receiver* receiver,
                            const char* description);
    void (*set_timestamps)(const struct clap_preset_discovery_metadata_receiver* receiver,
                           uint64_t creation_time, uint64_t modification_time);
    void (*add_feature)(const struct clap_preset_discovery_metadata_receiver* receiver, const char* feature);
    void (*add_extra_info)(const struct clap_preset_discovery_metadata_receiver* receiver, const char* key,
                           const char* value);
} clap_preset_discovery_metadata_receiver_t;

typedef struct clap_preset_discovery_provider_descriptor {
    clap_version_t clap_version;
    const char* id;
    const char* name;
    const char* vendor;
} clap_preset_discovery_provider_descriptor_t;

typedef struct clap_preset_discovery_provider {
    const clap_preset_discovery_provider_descriptor_t* desc;
    void* provider_data;
    bool (*init)(const struct clap_preset_discovery_provider* provider);
    void (*destroy)(const struct clap_preset_discovery_provider* provider);
    bool (*get_metadata)(const struct clap_preset_discovery_provider* provider, uint32_t location_kind,
                         const char* location, const clap_preset_discovery_metadata_receiver_t* metadata_receiver);
    const void* (*get_extension)(const struct clap_preset_discovery_provider* provider, const char* extension_id);
} clap_preset_discovery_provider_t;

typedef struct clap_preset_discovery_indexer {
    clap_version_t clap_version;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    void* indexer_data;
    bool (*declare_filetype)(const struct clap_preset_discovery_indexer* indexer,
                             const clap_preset_discovery_filetype_t* filetype);
    bool (*declare_location)(const struct clap_preset_discovery_indexer* indexer,
                             const clap_preset_discovery_location_t* location);
    bool (*declare_soundpack)(const struct clap_preset_discovery_indexer* indexer,
                              const clap_preset_discovery_soundpack_t* soundpack);
    const void* (*get_extension)(const struct clap_preset_discovery_indexer* indexer, const char* extension_id);
} clap_preset_discovery_indexer_t;

typedef struct clap_preset_discovery_factory {
    uint32_t (*count)(const struct clap_preset_discovery_factory* factory);
    const clap_preset_discovery_provider_descriptor_t* (*get_descriptor)(
        const struct clap_preset_discovery_factory* factory, uint32_t index);
    const clap_preset_discovery_provider_t* (*create)(const struct clap_preset_discovery_factory* factory,
                                                      const clap_preset_discovery_indexer_t* indexer,
                                                      const char* provider_id);
} clap_preset_discovery_factory_t;

/* ---- Layout pins (LP64) ----------------------------------------------- */

#ifdef __cplusplus
#define ORVL_CLAP_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define ORVL_CLAP_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

ORVL_CLAP_ASSERT(sizeof(void*) == 8, "the CLAP layouts below are for LP64");
ORVL_CLAP_ASSERT(sizeof(bool) == 1, "CLAP uses the one-byte C bool");
ORVL_CLAP_ASSERT(sizeof(clap_version_t) == 12, "clap_version");
ORVL_CLAP_ASSERT(sizeof(clap_plugin_entry_t) == 40, "clap_plugin_entry");
ORVL_CLAP_ASSERT(sizeof(clap_plugin_descriptor_t) == 88, "clap_plugin_descriptor");
ORVL_CLAP_ASSERT(sizeof(clap_plugin_t) == 96, "clap_plugin");
ORVL_CLAP_ASSERT(sizeof(clap_host_t) == 88, "clap_host");
ORVL_CLAP_ASSERT(sizeof(clap_plugin_factory_t) == 24, "clap_plugin_factory");
ORVL_CLAP_ASSERT(sizeof(clap_process_t) == 64, "clap_process");
ORVL_CLAP_ASSERT(sizeof(clap_audio_buffer_t) == 32, "clap_audio_buffer");
ORVL_CLAP_ASSERT(sizeof(clap_event_header_t) == 16, "clap_event_header");
ORVL_CLAP_ASSERT(sizeof(clap_event_note_t) == 40, "clap_event_note");
ORVL_CLAP_ASSERT(sizeof(clap_event_note_expression_t) == 40, "clap_event_note_expression");
ORVL_CLAP_ASSERT(sizeof(clap_event_param_value_t) == 56, "clap_event_param_value");
ORVL_CLAP_ASSERT(sizeof(clap_event_param_mod_t) == 56, "clap_event_param_mod");
ORVL_CLAP_ASSERT(sizeof(clap_event_transport_t) == 104, "clap_event_transport");
ORVL_CLAP_ASSERT(offsetof(clap_event_transport_t, tempo) == 40, "clap_event_transport.tempo");
ORVL_CLAP_ASSERT(offsetof(clap_event_transport_t, bar_number) == 96, "clap_event_transport.bar_number");
ORVL_CLAP_ASSERT(sizeof(clap_event_midi_t) == 24, "clap_event_midi");
ORVL_CLAP_ASSERT(sizeof(clap_event_midi_sysex_t) == 40, "clap_event_midi_sysex");
ORVL_CLAP_ASSERT(sizeof(clap_input_events_t) == 24, "clap_input_events");
ORVL_CLAP_ASSERT(sizeof(clap_output_events_t) == 16, "clap_output_events");
ORVL_CLAP_ASSERT(sizeof(clap_istream_t) == 16, "clap_istream");
ORVL_CLAP_ASSERT(sizeof(clap_ostream_t) == 16, "clap_ostream");
ORVL_CLAP_ASSERT(sizeof(clap_param_info_t) == 1320, "clap_param_info");
ORVL_CLAP_ASSERT(offsetof(clap_param_info_t, name) == 16, "clap_param_info.name");
ORVL_CLAP_ASSERT(offsetof(clap_param_info_t, module) == 272, "clap_param_info.module");
ORVL_CLAP_ASSERT(offsetof(clap_param_info_t, min_value) == 1296, "clap_param_info.min_value");
ORVL_CLAP_ASSERT(sizeof(clap_plugin_params_t) == 48, "clap_plugin_params");
ORVL_CLAP_ASSERT(sizeof(clap_host_params_t) == 24, "clap_host_params");
ORVL_CLAP_ASSERT(sizeof(clap_plugin_state_t) == 16, "clap_plugin_state");
ORVL_CLAP_ASSERT(sizeof(clap_host_state_t) == 8, "clap_host_state");
ORVL_CLAP_ASSERT(sizeof(clap_plugin_tail_t) == 8, "clap_plugin_tail");
ORVL_CLAP_ASSERT(sizeof(clap_plugin_latency_t) == 8, "clap_plugin_latency");
ORVL_CLAP_ASSERT(sizeof(clap_host_latency_t) == 8, "clap_host_latency");
ORVL_CLAP_ASSERT(sizeof(clap_host_tail_t) == 8, "clap_host_tail");
ORVL_CLAP_ASSERT(sizeof(clap_audio_port_info_t) == 288, "clap_audio_port_info");
ORVL_CLAP_ASSERT(offsetof(clap_audio_port_info_t, flags) == 260, "clap_audio_port_info.flags");
ORVL_CLAP_ASSERT(offsetof(clap_audio_port_info_t, port_type) == 272, "clap_audio_port_info.port_type");
ORVL_CLAP_ASSERT(sizeof(clap_plugin_audio_ports_t) == 16, "clap_plugin_audio_ports");
ORVL_CLAP_ASSERT(sizeof(clap_note_port_info_t) == 268, "clap_note_port_info");
ORVL_CLAP_ASSERT(sizeof(clap_plugin_note_ports_t) == 16, "clap_plugin_note_ports");
ORVL_CLAP_ASSERT(sizeof(clap_remote_controls_page_t) == 552, "clap_remote_controls_page");
ORVL_CLAP_ASSERT(offsetof(clap_remote_controls_page_t, page_id) == 256, "clap_remote_controls_page.page_id");
ORVL_CLAP_ASSERT(offsetof(clap_remote_controls_page_t, param_ids) == 516, "clap_remote_controls_page.param_ids");
ORVL_CLAP_ASSERT(sizeof(clap_plugin_remote_controls_t) == 16, "clap_plugin_remote_controls");
ORVL_CLAP_ASSERT(sizeof(clap_plugin_preset_load_t) == 8, "clap_plugin_preset_load");
ORVL_CLAP_ASSERT(sizeof(clap_host_preset_load_t) == 16, "clap_host_preset_load");
ORVL_CLAP_ASSERT(sizeof(clap_host_log_t) == 8, "clap_host_log");
ORVL_CLAP_ASSERT(sizeof(clap_host_thread_check_t) == 16, "clap_host_thread_check");
ORVL_CLAP_ASSERT(sizeof(clap_universal_plugin_id_t) == 16, "clap_universal_plugin_id");
ORVL_CLAP_ASSERT(sizeof(clap_preset_discovery_provider_descriptor_t) == 40, "preset provider descriptor");
ORVL_CLAP_ASSERT(sizeof(clap_preset_discovery_provider_t) == 48, "preset provider");
ORVL_CLAP_ASSERT(sizeof(clap_preset_discovery_indexer_t) == 88, "preset indexer");
ORVL_CLAP_ASSERT(sizeof(clap_preset_discovery_metadata_receiver_t) == 88, "preset metadata receiver");
ORVL_CLAP_ASSERT(sizeof(clap_preset_discovery_filetype_t) == 24, "preset filetype");
ORVL_CLAP_ASSERT(sizeof(clap_preset_discovery_location_t) == 32, "preset location");
ORVL_CLAP_ASSERT(sizeof(clap_preset_discovery_soundpack_t) == 64, "preset soundpack");
ORVL_CLAP_ASSERT(sizeof(clap_preset_discovery_factory_t) == 24, "preset discovery factory");

#ifdef __cplusplus
}
#endif

#endif

/* A small CLAP host for tests, written in C: it drives plug-ins only through
 * the CLAP structs and the program's own extension tables, the way a host
 * built against the published ABI would. Everything it records is kept in
 * plain fixed-size arrays so that tests can read it back. */
#ifndef ORVL_TESTS_FX_CLAPTESTHOST_H
#define ORVL_TESTS_FX_CLAPTESTHOST_H

#include "clap/ClapAbi.h"
#include "clap/OrvlExtensions.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Host record ---- */

typedef struct th_host {
    clap_host_t host;
    bool offer_preset_load; /* answers "clap.preset-load/2" */
    int loaded_calls;
    uint32_t loaded_kind;
    bool loaded_location_null;
    char loaded_key[32];
} th_host;

void th_host_init(th_host* h, uint32_t major);

/* ---- Events ---- */

#define TH_MAX_EVENTS 64
typedef struct th_events {
    clap_input_events_t list;
    uint32_t count;
    union {
        clap_event_header_t header;
        clap_event_note_t note;
        clap_event_param_value_t param;
        clap_event_midi_t midi;
        clap_event_transport_t transport;
    } events[TH_MAX_EVENTS];
} th_events;

void th_events_init(th_events* e);
void th_events_param(th_events* e, uint32_t time, clap_id id, double value);
void th_events_note(th_events* e, uint16_t type, uint32_t time, int16_t key, double velocity);
void th_events_midi(th_events* e, uint32_t time, uint8_t status, uint8_t data1, uint8_t data2);
/* The last event added, to bend it into something odd. */
clap_event_header_t* th_events_last(th_events* e);

/* A transport with the given flags, tempo and position in beats. */
void th_transport(clap_event_transport_t* t, uint32_t flags, double tempo, double beats, uint16_t num,
                  uint16_t denom);

/* ---- Processing ---- */

/* One block: channel arrays may be null with a count of 0; a port with a
 * count of 0 and null channels is left out. */
typedef struct th_block {
    uint32_t frames;
    float** out;
    uint32_t out_channels;
    float** in;
    uint32_t in_channels;
    float** sidechain;
    uint32_t sidechain_channels;
    const clap_event_transport_t* transport;
    const th_events* events;
} th_block;

clap_process_status th_process(const clap_plugin_t* plugin, const th_block* block);

/* ---- Streams ---- */

#define TH_STREAM_SIZE 8192
typedef struct th_stream {
    clap_ostream_t out;
    clap_istream_t in;
    char data[TH_STREAM_SIZE];
    uint64_t size;      /* bytes written, or bytes to be read */
    uint64_t pos;       /* read position */
    uint64_t chunk;     /* at most this many bytes per call (0: no limit) */
    int64_t fail_after; /* calls before the stream answers -1 (or 0 for a write); -1 never */
    int calls;
} th_stream;

void th_stream_init(th_stream* s);
void th_stream_set(th_stream* s, const char* text);

/* ---- Screen host ---- */

#define TH_MAX_DRAWS 64
typedef struct th_draw {
    char op[16]; /* "fill", "stroke", "line", "polyline", "text", "meter", "image" */
    float x, y, w, h;
    char text[64];
    uint32_t size, align, argb;
} th_draw;

typedef struct th_canvas {
    int count;
    th_draw draws[TH_MAX_DRAWS];
    double values[64]; /* what value(id) answers */
    int redraws;
} th_canvas;

void th_canvas_init(th_canvas* c);
/* The table: colours are 0xFF000000 | a number per role (see th_role_color). */
const orvl_host_screen_t* th_screen_host(void);
uint32_t th_role_color(const char* role);

/* ---- Preset discovery ---- */

#define TH_MAX_PRESETS 16
typedef struct th_preset {
    char name[64];
    char key[16];
    char plugin_abi[8];
    char plugin_id[64];
    int plugin_ids;
    uint32_t flags;
    char feature[32];
    int features;
    char creator[32];
} th_preset;

typedef struct th_indexer {
    clap_preset_discovery_indexer_t indexer;
    bool answer;
    int locations;
    clap_preset_discovery_location_t location;
    char location_name[32];
} th_indexer;

void th_indexer_init(th_indexer* i, bool answer);

typedef struct th_receiver {
    clap_preset_discovery_metadata_receiver_t receiver;
    int accept; /* begin_preset answers true this many times */
    int count;
    th_preset presets[TH_MAX_PRESETS];
} th_receiver;

void th_receiver_init(th_receiver* r, int accept);

/* ---- Sample-process host ---- */

#define TH_MAX_RESULTS 4
typedef struct th_process_host {
    orvl_process_host_t host;
    int results;
    char suffix[TH_MAX_RESULTS][16];
    uint64_t frames[TH_MAX_RESULTS];
    int moves;
} th_process_host;

void th_process_host_init(th_process_host* h);

/* ---- Extensions ---- */

const void* th_ext(const clap_plugin_t* plugin, const char* id);

#ifdef __cplusplus
}
#endif

#endif

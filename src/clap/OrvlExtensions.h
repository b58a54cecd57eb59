/* The program's own CLAP extensions. Built-ins and plug-ins from the card
 * offer the same tables, so the host reads both the same way. Every table
 * is a plain C table of function pointers; every function takes the plug-in
 * first, or for the screen host the canvas handle. All ids share one
 * reverse-domain prefix. Valid C11 and C++20. */
#ifndef ORVL_CLAP_ORVLEXTENSIONS_H
#define ORVL_CLAP_ORVLEXTENSIONS_H

#include "clap/ClapAbi.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ORVL_EXT_PREFIX "org.orvelin."
#define ORVL_EXT_SCREEN ORVL_EXT_PREFIX "screen/1"
#define ORVL_EXT_SCREEN_HOST ORVL_EXT_PREFIX "screen-host/1"
#define ORVL_EXT_SAMPLE_PROCESS ORVL_EXT_PREFIX "sample-process/1"
#define ORVL_EXT_PARAM_HINTS ORVL_EXT_PREFIX "param-hints/1"
#define ORVL_EXT_PARAM_TEXT ORVL_EXT_PREFIX "param-text/1"
#define ORVL_EXT_SIDECHAIN_BUS ORVL_EXT_PREFIX "sidechain-bus/1"

/* A process plug-in lists this feature in its descriptor. */
#define ORVL_PLUGIN_FEATURE_SAMPLE_PROCESS "orvelin-sample-process"

/* The page size the host always asks a screen page for. */
#define ORVL_SCREEN_WIDTH 320
#define ORVL_SCREEN_HEIGHT 160

enum { ORVL_CURVE_LINEAR = 0, ORVL_CURVE_LOG = 1 };
enum { ORVL_SIDECHAIN_SEND = 1 };

/* Sample-process flags */
enum {
    ORVL_PROCESS_WHOLE_SAMPLE = 1,   /* START and END are ignored */
    ORVL_PROCESS_ALWAYS_NEW = 2,     /* the result is always a new sample */
    ORVL_PROCESS_RESET_TRIM = 4,     /* replacing resets START and END to the whole sample */
    ORVL_PROCESS_SAME_LENGTH = 8,    /* only START to END changes */
    ORVL_PROCESS_RANGE_RESIZES = 16, /* START to END is replaced by audio of a new length */
    ORVL_PROCESS_SEVERAL = 32        /* several samples; implies ALWAYS_NEW */
};

/* ---- param-hints/1: knob curves, encoder steps, slot summaries --------- */

typedef struct orvl_plugin_param_hints {
    uint32_t (*curve)(const clap_plugin_t* plugin, clap_id param_id);
    /* One encoder step in the parameter's units; 0 asks for the host's default. */
    double (*step)(const clap_plugin_t* plugin, clap_id param_id, bool log_curve);
    /* A short text for slot lists, zero-terminated into out. */
    bool (*summary)(const clap_plugin_t* plugin, const clap_id* ids, const double* values, uint32_t count,
                    char* out, uint32_t capacity);
} orvl_plugin_param_hints_t;

/* ---- param-text/1: value texts that depend on the other settings ------- */

typedef struct orvl_plugin_param_text {
    bool (*text)(const clap_plugin_t* plugin, clap_id param_id, double value, const clap_id* ids,
                 const double* values, uint32_t count, char* out, uint32_t capacity);
} orvl_plugin_param_text_t;

/* ---- sidechain-bus/1: marks a side-chain send -------------------------- */

typedef struct orvl_plugin_sidechain_bus {
    uint32_t (*role)(const clap_plugin_t* plugin);
    int32_t (*bus_param)(const clap_plugin_t* plugin); /* 1 = the first bus; -1 none */
} orvl_plugin_sidechain_bus_t;

/* ---- screen-host/1 and screen/1: a page on the unit's screen ----------- */

/* What the screen shows: the page of settings, the id under the cursor (-1
 * for none) and whether that setting is being edited. */
typedef struct orvl_screen_focus {
    int32_t page;
    int32_t cursor;
    bool editing;
} orvl_screen_focus_t;

/* Drawing functions the host offers a page. Coordinates are page pixels from
 * the page's top left, colours 32-bit ARGB. request_redraw may come from any
 * thread and at any time; the canvas it is given may be null or stale, the
 * host only raises a process-wide flag. */
typedef struct orvl_host_screen {
    void (*request_redraw)(void* canvas);
    uint32_t (*color)(void* canvas, const char* role);
    double (*value)(void* canvas, uint32_t param_id);
    void (*fill_rect)(void* canvas, float x, float y, float w, float h, uint32_t argb);
    void (*stroke_rect)(void* canvas, float x, float y, float w, float h, float line_width, uint32_t argb);
    void (*line)(void* canvas, float x1, float y1, float x2, float y2, float line_width, uint32_t argb);
    void (*polyline)(void* canvas, const float* xy, uint32_t count, float line_width, uint32_t argb);
    void (*text)(void* canvas, float x, float y, float w, float h, const char* text, uint32_t size_px,
                 uint32_t align, uint32_t argb);
    void (*meter)(void* canvas, float x, float y, float w, float h, float level, float peak, bool vertical);
    void (*image)(void* canvas, float x, float y, uint32_t w, uint32_t h, const uint32_t* pixels,
                  uint32_t stride);
} orvl_host_screen_t;

typedef struct orvl_plugin_screen {
    bool (*open)(const clap_plugin_t* plugin, uint32_t width, uint32_t height);
    void (*close)(const clap_plugin_t* plugin);
    void (*draw)(const clap_plugin_t* plugin, void* canvas, const orvl_host_screen_t* host,
                 const orvl_screen_focus_t* focus);
    /* May be null. */
    uint32_t (*cursor_order)(const clap_plugin_t* plugin, clap_id* ids, uint32_t capacity);
} orvl_plugin_screen_t;

/* ---- sample-process/1: offline processing of a sample ------------------ */

typedef struct orvl_process_audio {
    uint32_t sample_rate;
    uint32_t channel_count;
    uint64_t frame_count;
    const float* data; /* interleaved, frame_count * channel_count values */
} orvl_process_audio_t;

typedef struct orvl_process_host {
    void* context;
    /* Hands over one result; the host copies the audio. */
    bool (*emit)(const struct orvl_process_host* host, const char* suffix, uint32_t sample_rate,
                 uint32_t channels, uint64_t frames, const float* interleaved);
    /* False when the user cancelled. */
    bool (*progress)(const struct orvl_process_host* host, float done);
    /* Source frames srcStart..srcEnd became result frames dstStart..dstEnd. */
    void (*moved)(const struct orvl_process_host* host, uint64_t src_start, uint64_t src_end, uint64_t dst_start,
                  uint64_t dst_end, bool shift_outside);
} orvl_process_host_t;

typedef struct orvl_plugin_sample_process {
    uint32_t (*flags)(const clap_plugin_t* plugin, const clap_id* ids, const double* values, uint32_t count);
    /* May be null (all shown). */
    bool (*param_shown)(const clap_plugin_t* plugin, clap_id param_id, const clap_id* ids, const double* values,
                        uint32_t count);
    /* context: the project's tempo and the sample's own (0 for none). May be null. */
    bool (*suggest)(const clap_plugin_t* plugin, clap_id param_id, const orvl_process_audio_t* audio,
                    const double* context, double* value);
    bool (*run)(const clap_plugin_t* plugin, const orvl_process_audio_t* audio, uint64_t start, uint64_t end,
                const orvl_process_host_t* host);
} orvl_plugin_sample_process_t;

ORVL_CLAP_ASSERT(sizeof(orvl_plugin_param_hints_t) == 24, "orvl_plugin_param_hints");
ORVL_CLAP_ASSERT(sizeof(orvl_plugin_param_text_t) == 8, "orvl_plugin_param_text");
ORVL_CLAP_ASSERT(sizeof(orvl_plugin_sidechain_bus_t) == 16, "orvl_plugin_sidechain_bus");
ORVL_CLAP_ASSERT(sizeof(orvl_screen_focus_t) == 12, "orvl_screen_focus");
ORVL_CLAP_ASSERT(offsetof(orvl_screen_focus_t, editing) == 8, "orvl_screen_focus.editing");
ORVL_CLAP_ASSERT(sizeof(orvl_host_screen_t) == 80, "orvl_host_screen");
ORVL_CLAP_ASSERT(sizeof(orvl_plugin_screen_t) == 32, "orvl_plugin_screen");
ORVL_CLAP_ASSERT(sizeof(orvl_process_audio_t) == 24, "orvl_process_audio");
ORVL_CLAP_ASSERT(sizeof(orvl_process_host_t) == 32, "orvl_process_host");
ORVL_CLAP_ASSERT(sizeof(orvl_plugin_sample_process_t) == 32, "orvl_plugin_sample_process");

#ifdef __cplusplus
}
#endif

#endif

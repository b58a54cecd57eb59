/*
 * Plays the host side of CLAP for tests: it feeds a plug-in events, audio, streams and callback
 * tables, and records what the plug-in does with them. Most records embed the CLAP struct they
 * answer for, and their init function zeroes the record and stores its own address as the context
 * pointer. The static callbacks use that pointer to find the record again, so a record must be
 * initialised before use and must not be copied or moved afterwards. The screen host differs: one
 * constant table serves every canvas, and the canvas arrives as an argument. Arrays have fixed
 * sizes, and what does not fit is dropped or refused.
 */
#include "ClapTestHost.h"

#include <string.h>

/* Copies with truncation: strncpy leaves no terminator when the text fills the space, so the last
   byte is set by hand. An 8-byte field keeps at most 7 characters. A null text is stored as an
   empty one. The size must be at least 1, or size - 1 wraps around. */
static void copy_text(char* out, size_t size, const char* text) {
    if (!text)
        text = "";
    strncpy(out, text, size - 1);
    out[size - 1] = '\0';
}

/* ---- Host record ---- */

static void host_loaded(const clap_host_t* host, uint32_t kind, const char* location, const char* key) {
    th_host* h = (th_host*)host->host_data;
    h->loaded_calls++;
    h->loaded_kind = kind;
    /* Only whether the location was null is kept. The key is copied into the record, so tests can
       read it after the plug-in's string is gone. */
    h->loaded_location_null = location == NULL;
    copy_text(h->loaded_key, sizeof h->loaded_key, key);
}

static void host_on_error(const clap_host_t* host, uint32_t kind, const char* location, const char* key,
                          int32_t os_error, const char* msg) {
    (void)host, (void)kind, (void)location, (void)key, (void)os_error, (void)msg;
}

static const clap_host_preset_load_t host_preset_load = {host_on_error, host_loaded};

static const void* host_get_extension(const clap_host_t* host, const char* id) {
    th_host* h = (th_host*)host->host_data;
    /* The flag is read at each query, so a test sets it after th_host_init, which clears it, and
       before the plug-in asks. Without it the plug-in sees a host that lacks the extension. */
    if (h->offer_preset_load && strcmp(id, CLAP_EXT_PRESET_LOAD) == 0)
        return &host_preset_load;
    return NULL;
}

/* Serves all three request callbacks. A request is accepted and has no effect, so a test that
   expects a restart or a main-thread callback must make that call itself. */
static void host_request(const clap_host_t* host) { (void)host; }

/* The major version is the caller's choice, so a test can present a host of another CLAP
   generation. Fields a test wants to change must be set after this call, because it clears the
   whole record. */
void th_host_init(th_host* h, uint32_t major) {
    memset(h, 0, sizeof *h);
    h->host.clap_version.major = major;
    h->host.clap_version.minor = 2;
    h->host.clap_version.revision = 6;
    h->host.host_data = h;
    h->host.name = "test host";
    h->host.vendor = "tests";
    h->host.url = "";
    h->host.version = "1";
    h->host.get_extension = host_get_extension;
    h->host.request_restart = host_request;
    h->host.request_process = host_request;
    h->host.request_callback = host_request;
}

/* ---- Events ---- */

static uint32_t events_size(const clap_input_events_t* list) { return ((const th_events*)list->ctx)->count; }

static const clap_event_header_t* events_get(const clap_input_events_t* list, uint32_t index) {
    /* An index at or past the count gives null instead of a slot that was never filled or is left
       over from earlier use. */
    const th_events* e = (const th_events*)list->ctx;
    return index < e->count ? &e->events[index].header : NULL;
}

/* Calling this again empties the list for reuse. The context points at this very struct, so a
   copy's list would still read the original's events. */
void th_events_init(th_events* e) {
    memset(e, 0, sizeof *e);
    e->list.ctx = e;
    e->list.size = events_size;
    e->list.get = events_get;
}

/* Takes the next free slot and fills in the header, or returns null once 64 events are stored.
   Events stay in the order they were added and are not sorted, so callers add them by rising time,
   as CLAP expects. */
static clap_event_header_t* events_add(th_events* e, uint32_t size, uint16_t type, uint32_t time) {
    clap_event_header_t* h;
    if (e->count >= TH_MAX_EVENTS)
        return NULL;
    h = &e->events[e->count++].header;
    /* Clears the whole union slot, not just the size of this event type, so nothing from an
       earlier use remains behind a shorter event. */
    memset(h, 0, sizeof e->events[0]);
    h->size = size;
    h->time = time;
    h->space_id = CLAP_CORE_EVENT_SPACE_ID;
    h->type = type;
    return h;
}

void th_events_param(th_events* e, uint32_t time, clap_id id, double value) {
    clap_event_param_value_t* ev =
        (clap_event_param_value_t*)events_add(e, sizeof(clap_event_param_value_t), CLAP_EVENT_PARAM_VALUE, time);
    if (!ev)
        return;
    ev->param_id = id;
    /* In CLAP, -1 is the wildcard. With all four set to it, the value applies to the parameter as
       a whole and not to one note, port, channel or key. */
    ev->note_id = -1;
    ev->port_index = -1;
    ev->channel = -1;
    ev->key = -1;
    ev->value = value;
}

/* The type is passed through unchecked, so one function serves the event kinds that share the note
   layout, such as note on and note off. */
void th_events_note(th_events* e, uint16_t type, uint32_t time, int16_t key, double velocity) {
    clap_event_note_t* ev = (clap_event_note_t*)events_add(e, sizeof(clap_event_note_t), type, time);
    if (!ev)
        return;
    ev->note_id = -1;
    ev->port_index = 0;
    ev->channel = 0;
    ev->key = key;
    ev->velocity = velocity;
}

/* The port index is not set here and stays 0 from the clearing in events_add. */
void th_events_midi(th_events* e, uint32_t time, uint8_t status, uint8_t data1, uint8_t data2) {
    clap_event_midi_t* ev = (clap_event_midi_t*)events_add(e, sizeof(clap_event_midi_t), CLAP_EVENT_MIDI, time);
    if (!ev)
        return;
    ev->data[0] = status;
    ev->data[1] = data1;
    ev->data[2] = data2;
}

/* Lets a test spoil the header of an event that was built correctly. When an add was dropped
   because the list was full, this still returns the 64th event, not the dropped one. */
clap_event_header_t* th_events_last(th_events* e) { return e->count ? &e->events[e->count - 1].header : NULL; }

void th_transport(clap_event_transport_t* t, uint32_t flags, double tempo, double beats, uint16_t num,
                  uint16_t denom) {
    /* Fields without a parameter, such as the bar position, stay 0. The values below are stored
       whatever the flags say; it is the flags that tell the plug-in which of them count. */
    memset(t, 0, sizeof *t);
    t->header.size = sizeof *t;
    t->header.type = CLAP_EVENT_TRANSPORT;
    t->flags = flags;
    t->tempo = tempo;
    /* CLAP keeps beats as fixed point with 31 fractional bits, so 8.5 beats become 18253611008.
       The cast truncates and does not round. */
    t->song_pos_beats = (clap_beattime)(beats * (double)CLAP_BEATTIME_FACTOR);
    t->tsig_num = num;
    t->tsig_denom = denom;
}

/* ---- Processing ---- */

clap_process_status th_process(const clap_plugin_t* plugin, const th_block* b) {
    clap_audio_buffer_t ins[2];
    clap_audio_buffer_t out;
    clap_process_t p;
    uint32_t n_in = 0;
    memset(ins, 0, sizeof ins);
    memset(&out, 0, sizeof out);
    memset(&p, 0, sizeof p);
    /* Either a pointer or a count is enough to make a port, so a test can also pass odd pairs,
       such as a channel count with null channels. */
    if (b->in || b->in_channels) {
        ins[n_in].data32 = b->in;
        ins[n_in].channel_count = b->in_channels;
        n_in++;
    }
    /* Takes the next free port. Without a main input the side chain therefore arrives as port 0,
       not port 1. */
    if (b->sidechain || b->sidechain_channels) {
        ins[n_in].data32 = b->sidechain;
        ins[n_in].channel_count = b->sidechain_channels;
        n_in++;
    }
    out.data32 = b->out;
    out.channel_count = b->out_channels;
    /* In CLAP, -1 says that no steady time is available. */
    p.steady_time = -1;
    p.frames_count = b->frames;
    p.transport = b->transport;
    p.audio_inputs = n_in ? ins : NULL;
    p.audio_inputs_count = n_in;
    /* Follows the same rule as the inputs: an array with a count of 0 still gives one output port,
       with zero channels. */
    p.audio_outputs = (b->out || b->out_channels) ? &out : NULL;
    p.audio_outputs_count = (b->out || b->out_channels) ? 1 : 0;
    p.in_events = b->events ? &b->events->list : NULL;
    p.out_events = NULL;
    return plugin->process(plugin, &p);
}

/* ---- Streams ---- */

static int64_t stream_write(const clap_ostream_t* stream, const void* buffer, uint64_t size) {
    th_stream* s = (th_stream*)stream->ctx;
    uint64_t n = size;
    /* Calls are counted only while a limit is set. With fail_after at 2, calls 0 and 1 go through
       and the third is refused. Reads and writes on one stream share the counter. */
    if (s->fail_after >= 0 && s->calls++ >= s->fail_after)
        return 0;
    /* A chunk limit forces partial transfers, which shows whether the plug-in loops until all its
       bytes are written. */
    if (s->chunk && n > s->chunk)
        n = s->chunk;
    /* Relies on size never passing TH_STREAM_SIZE, since the subtraction is unsigned. With 8190
       bytes stored, a write of 10 takes 2, and the next one returns 0. */
    if (n > TH_STREAM_SIZE - s->size)
        n = TH_STREAM_SIZE - s->size;
    memcpy(s->data + s->size, buffer, n);
    s->size += n;
    return (int64_t)n;
}

static int64_t stream_read(const clap_istream_t* stream, void* buffer, uint64_t size) {
    th_stream* s = (th_stream*)stream->ctx;
    uint64_t n = size;
    /* A failing read answers -1 because 0 already means the end of the stream. */
    if (s->fail_after >= 0 && s->calls++ >= s->fail_after)
        return -1;
    if (s->chunk && n > s->chunk)
        n = s->chunk;
    /* At the end of the data this leaves 0 bytes, which is how the plug-in learns that the stream
       is finished. */
    if (n > s->size - s->pos)
        n = s->size - s->pos;
    memcpy(buffer, s->data + s->pos, n);
    s->pos += n;
    return (int64_t)n;
}

void th_stream_init(th_stream* s) {
    memset(s, 0, sizeof *s);
    s->out.ctx = s;
    s->out.write = stream_write;
    s->in.ctx = s;
    s->in.read = stream_read;
    /* The cleared value 0 would make the very first call fail, so "never" has to be set
       explicitly. */
    s->fail_after = -1;
}

/* Replaces the content and rewinds the read position, but keeps chunk, fail_after and calls as the
   test set them. Text beyond 8192 bytes is cut, and no terminator is stored. */
void th_stream_set(th_stream* s, const char* text) {
    size_t n = strlen(text);
    if (n > TH_STREAM_SIZE)
        n = TH_STREAM_SIZE;
    memcpy(s->data, text, n);
    s->size = n;
    s->pos = 0;
}

/* ---- Screen host ---- */

static th_draw* canvas_add(void* canvas, const char* op, float x, float y, float w, float h) {
    th_canvas* c = (th_canvas*)canvas;
    th_draw* d;
    /* Draws past the 64th are dropped and give null, so callers test the result before adding
       details. */
    if (c->count >= TH_MAX_DRAWS)
        return NULL;
    d = &c->draws[c->count++];
    memset(d, 0, sizeof *d);
    copy_text(d->op, sizeof d->op, op);
    d->x = x;
    d->y = y;
    d->w = w;
    d->h = h;
    return d;
}

/* The position in this table determines the colour of a role, so inserting a name shifts the
   colours of those after it. */
static const char* const roles[] = {"base", "surface", "inset", "line",  "text", "text-dim",
                                    "accent", "on-accent", "good", "warn", "wave"};

/* Gives each role a distinct colour that tests can compute too. "text" sits at index 4, so it
   gives 5 * 0x010101 with the top bit set: 0x80050505. */
uint32_t th_role_color(const char* role) {
    size_t i;
    if (!role)
        role = "text";
    for (i = 0; i < sizeof roles / sizeof roles[0]; ++i)
        if (strcmp(roles[i], role) == 0)
            return 0x80000000u | (uint32_t)(i + 1) * 0x010101u;
    /* An unknown role takes the colour of "text". The recursion ends after one step because "text"
       is in the table. */
    return th_role_color("text");
}

static void screen_redraw(void* canvas) {
    if (canvas)
        ((th_canvas*)canvas)->redraws++;
}

static uint32_t screen_color(void* canvas, const char* role) {
    (void)canvas;
    return th_role_color(role);
}

static double screen_value(void* canvas, uint32_t id) {
    th_canvas* c = (th_canvas*)canvas;
    /* Ids outside the 64 slots answer 0, as do slots the test has not filled. */
    return id < 64 ? c->values[id] : 0.0;
}

static void screen_fill(void* canvas, float x, float y, float w, float h, uint32_t argb) {
    th_draw* d = canvas_add(canvas, "fill", x, y, w, h);
    if (d)
        d->argb = argb;
}

static void screen_stroke(void* canvas, float x, float y, float w, float h, float lw, uint32_t argb) {
    th_draw* d = canvas_add(canvas, "stroke", x, y, w, h);
    (void)lw;
    if (d)
        d->argb = argb;
}

static void screen_line(void* canvas, float x1, float y1, float x2, float y2, float lw, uint32_t argb) {
    /* For a line, w and h hold the end point, not a size. */
    th_draw* d = canvas_add(canvas, "line", x1, y1, x2, y2);
    (void)lw;
    if (d)
        d->argb = argb;
}

static void screen_polyline(void* canvas, const float* xy, uint32_t count, float lw, uint32_t argb) {
    th_draw* d;
    (void)lw;
    if (!xy || count < 2)
        return;
    /* Stores the first point, with the number of points in place of the width: a curve of three
       points has w = 3. The other points are not kept. */
    d = canvas_add(canvas, "polyline", xy[0], xy[1], (float)count, 0);
    if (d)
        d->argb = argb;
}

static void screen_text(void* canvas, float x, float y, float w, float h, const char* text, uint32_t size,
                        uint32_t align, uint32_t argb) {
    th_draw* d;
    if (!text)
        return;
    d = canvas_add(canvas, "text", x, y, w, h);
    if (!d)
        return;
    copy_text(d->text, sizeof d->text, text);
    d->size = size;
    d->align = align;
    d->argb = argb;
}

/* Only the rectangle is recorded. Tests cannot read the level, the peak or the direction back from
   the canvas. */
static void screen_meter(void* canvas, float x, float y, float w, float h, float level, float peak, bool vertical) {
    (void)level, (void)peak, (void)vertical;
    canvas_add(canvas, "meter", x, y, w, h);
}

static void screen_image(void* canvas, float x, float y, uint32_t w, uint32_t h, const uint32_t* pixels,
                         uint32_t stride) {
    /* The stride counts pixels per row, so a width above it would make rows overlap. Such an image
       leaves no draw, which a test can notice by its absence. */
    if (!pixels || w > stride)
        return;
    canvas_add(canvas, "image", x, y, (float)w, (float)h);
}

/* Filled by position, so the order must match the fields of orvl_host_screen_t. */
static const orvl_host_screen_t screen_host = {screen_redraw, screen_color,    screen_value, screen_fill,
                                               screen_stroke, screen_line,     screen_polyline, screen_text,
                                               screen_meter,  screen_image};

void th_canvas_init(th_canvas* c) { memset(c, 0, sizeof *c); }

const orvl_host_screen_t* th_screen_host(void) { return &screen_host; }

/* ---- Preset discovery ---- */

static bool indexer_filetype(const clap_preset_discovery_indexer_t* i, const clap_preset_discovery_filetype_t* f) {
    (void)i, (void)f;
    return true;
}

static bool indexer_location(const clap_preset_discovery_indexer_t* i, const clap_preset_discovery_location_t* l) {
    th_indexer* x = (th_indexer*)i->indexer_data;
    x->locations++;
    /* The struct copy keeps the provider's pointers as they are. Only the name is duplicated and
       pointed at the record's own buffer, so it stays readable after the call. A later location
       replaces an earlier one, while the counter goes on. */
    x->location = *l;
    copy_text(x->location_name, sizeof x->location_name, l->name);
    x->location.name = x->location_name;
    return x->answer;
}

static bool indexer_soundpack(const clap_preset_discovery_indexer_t* i, const clap_preset_discovery_soundpack_t* s) {
    (void)i, (void)s;
    return true;
}

static const void* indexer_extension(const clap_preset_discovery_indexer_t* i, const char* id) {
    (void)i, (void)id;
    return NULL;
}

void th_indexer_init(th_indexer* i, bool answer) {
    memset(i, 0, sizeof *i);
    i->indexer.clap_version.major = 1;
    i->indexer.clap_version.minor = 2;
    i->indexer.clap_version.revision = 6;
    i->indexer.name = "test indexer";
    i->indexer.vendor = "tests";
    i->indexer.url = "";
    i->indexer.version = "1";
    i->indexer.indexer_data = i;
    i->indexer.declare_filetype = indexer_filetype;
    i->indexer.declare_location = indexer_location;
    i->indexer.declare_soundpack = indexer_soundpack;
    i->indexer.get_extension = indexer_extension;
    i->answer = answer;
}

/* A provider first begins a preset and then describes it through further calls, so those belong to
   the newest entry. Before the first accepted begin there is none, and the callers below ignore
   the call. */
static th_preset* receiver_current(const clap_preset_discovery_metadata_receiver_t* r) {
    th_receiver* x = (th_receiver*)r->receiver_data;
    return x->count ? &x->presets[x->count - 1] : NULL;
}

static void receiver_on_error(const clap_preset_discovery_metadata_receiver_t* r, int32_t e, const char* m) {
    (void)r, (void)e, (void)m;
}

static bool receiver_begin(const clap_preset_discovery_metadata_receiver_t* r, const char* name, const char* key) {
    th_receiver* x = (th_receiver*)r->receiver_data;
    th_preset* p;
    /* The first limit belongs to the test, the second protects the array. With accept at 1 the
       second preset is refused, and descriptions sent after that refusal would still land on the
       first. */
    if (x->count >= x->accept || x->count >= TH_MAX_PRESETS)
        return false;
    p = &x->presets[x->count++];
    memset(p, 0, sizeof *p);
    copy_text(p->name, sizeof p->name, name);
    copy_text(p->key, sizeof p->key, key);
    return true;
}

static void receiver_plugin_id(const clap_preset_discovery_metadata_receiver_t* r,
                               const clap_universal_plugin_id_t* id) {
    th_preset* p = receiver_current(r);
    if (!p)
        return;
    /* Counts the calls, while the two texts hold only the last id given. Features are recorded the
       same way. */
    p->plugin_ids++;
    copy_text(p->plugin_abi, sizeof p->plugin_abi, id->abi);
    copy_text(p->plugin_id, sizeof p->plugin_id, id->id);
}

static void receiver_soundpack(const clap_preset_discovery_metadata_receiver_t* r, const char* id) {
    (void)r, (void)id;
}

static void receiver_flags(const clap_preset_discovery_metadata_receiver_t* r, uint32_t flags) {
    th_preset* p = receiver_current(r);
    if (p)
        p->flags = flags;
}

static void receiver_text(const clap_preset_discovery_metadata_receiver_t* r, const char* t) { (void)r, (void)t; }

static void receiver_times(const clap_preset_discovery_metadata_receiver_t* r, uint64_t a, uint64_t b) {
    (void)r, (void)a, (void)b;
}

static void receiver_feature(const clap_preset_discovery_metadata_receiver_t* r, const char* feature) {
    th_preset* p = receiver_current(r);
    if (!p)
        return;
    p->features++;
    copy_text(p->feature, sizeof p->feature, feature);
}

static void receiver_creator(const clap_preset_discovery_metadata_receiver_t* r, const char* creator) {
    th_preset* p = receiver_current(r);
    if (p)
        copy_text(p->creator, sizeof p->creator, creator);
}

static void receiver_extra(const clap_preset_discovery_metadata_receiver_t* r, const char* k, const char* v) {
    (void)r, (void)k, (void)v;
}

/* With accept at 0 even the first preset is refused. */
void th_receiver_init(th_receiver* r, int accept) {
    memset(r, 0, sizeof *r);
    r->receiver.receiver_data = r;
    r->receiver.on_error = receiver_on_error;
    r->receiver.begin_preset = receiver_begin;
    r->receiver.add_plugin_id = receiver_plugin_id;
    r->receiver.set_soundpack_id = receiver_soundpack;
    r->receiver.set_flags = receiver_flags;
    r->receiver.add_creator = receiver_creator;
    r->receiver.set_description = receiver_text;
    r->receiver.set_timestamps = receiver_times;
    r->receiver.add_feature = receiver_feature;
    r->receiver.add_extra_info = receiver_extra;
    r->accept = accept;
}

/* ---- Sample-process host ---- */

static bool process_emit(const orvl_process_host_t* host, const char* suffix, uint32_t rate, uint32_t channels,
                         uint64_t frames, const float* data) {
    th_process_host* h = (th_process_host*)host->context;
    /* Refuses empty data, a zero rate, channel counts outside 1 to 8, and a fifth result. An
       accepted result leaves its suffix and frame count; the samples themselves are not kept. */
    if (!data || frames == 0 || rate == 0 || channels < 1 || channels > 8 || h->results >= TH_MAX_RESULTS)
        return false;
    copy_text(h->suffix[h->results], sizeof h->suffix[0], suffix);
    h->frames[h->results] = frames;
    h->results++;
    return true;
}

static bool process_progress(const orvl_process_host_t* host, float done) {
    (void)host, (void)done;
    return true;
}

static void process_moved(const orvl_process_host_t* host, uint64_t a, uint64_t b, uint64_t c, uint64_t d,
                          bool shift) {
    (void)a, (void)b, (void)c, (void)d, (void)shift;
    ((th_process_host*)host->context)->moves++;
}

/* Clears the whole record and sets just these four host fields, so a test fills in any others
   after this call. */
void th_process_host_init(th_process_host* h) {
    memset(h, 0, sizeof *h);
    h->host.context = h;
    h->host.emit = process_emit;
    h->host.progress = process_progress;
    h->host.moved = process_moved;
}

/* ---- Extensions ---- */

const void* th_ext(const clap_plugin_t* plugin, const char* id) { return plugin->get_extension(plugin, id); }

/*
 * Wraps one EffectDef and the Dsp it makes as a CLAP plug-in, and offers the built-in definitions
 * to a host through a plug-in factory and a preset-discovery factory. createPlugin builds an
 * instance holding default values, init makes the processor, activate gives it the sample rate,
 * and process then takes one of two paths. An effect applies a block's events at the block start
 * and glides towards the new values in short steps; an instrument cuts the block at the frames of
 * its events. Values go from target, for effects by way of current, to setDsp, which also
 * refreshes the cached tail. State and preset loads fill a mailbox draft, copy it to shown and
 * post it.
 */
#include "fx/BuiltinPlugin.h"

// Threads, as a CLAP host calls a plug-in:
// - Main thread: init, destroy, activate, deactivate, get_extension,
//   on_main_thread, every extension function except params.flush (the
//   parameter records and texts, params.get_value, state, preset-load, tail,
//   ports, remote controls and the program's own extensions).
// - Audio thread: start_processing, stop_processing, reset and process;
//   params.flush too while active (on the main thread while not), never at the
//   same time as process.
// - While process runs, the main thread may call get_value, state.save,
//   state.load, preset-load and tail.get (and draw the effect's page, which is
//   the processor's own business).
// So the values process works on (`target`, `current`, the flags and the
// context) belong to the audio side alone. A main-thread load hands over a
// whole value set through `loads`; the audio side takes it at the start of its
// next process or flush, like a value event at frame 0, before the events of
// that call. The host reads values from `shown`: loads write it at once, the
// audio side as it applies events. The tail answer is kept the same way.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "fx/ClapUtil.h"
#include "fx/Dsp.h"
#include "fx/PluginState.h"
#include "fx/Registry.h"
#include "fx/ValueText.h"
#include "platform/FlushToZero.h"

namespace orvl::fx {

namespace {

using clapx::copyText;

// Values glide in steps of this many frames, over about 10 ms.
constexpr std::uint32_t kGlideStep = 32;
// A time constant, not a full duration: after 10 ms a gliding value has covered about 63 % of its
// way, and glideStep ends the remainder once it is negligible.
constexpr double kGlideSeconds = 0.010;

// The latest whole value set from the main thread to the audio side, over
// three buffers so that neither side waits or allocates. A set posted before
// the audio side took the one before replaces it, and keeps its mark of a
// changed value.
class ValueMailbox {
public:
    // Gives all three buffers their full length up front, so post and take merely exchange
    // indexes. Must run before the first draft or take; createPlugin calls it with the parameter
    // count.
    void size(std::size_t n) {
        for (std::vector<float>& slot : slots_)
            slot.assign(n, 0.0f);
    }

    // Main thread: fill the draft, then post it.
    std::vector<float>& draft() { return slots_[back_]; }
    // Swaps the filled draft with the buffer in between. From the start state (back 0, middle 2),
    // post(true) stores 0 | 4 | 8 = 12 and leaves 2 as the next draft. The loop repeats when the
    // audio side takes a set between the load and the exchange, since the marks to carry over have
    // then changed.
    void post(bool changed) {
        std::uint32_t old = word_.load(std::memory_order_relaxed);
        std::uint32_t next = 0;
        do {
            // A set that was never taken passes its changed mark on to its replacement; otherwise
            // an unchanged second load would hide the change made by the first.
            bool const carried = (old & kFresh) && (old & kChanged);
            next = back_ | kFresh | (changed || carried ? kChanged : 0u);
        } while (!word_.compare_exchange_weak(old, next, std::memory_order_acq_rel, std::memory_order_relaxed));
        // The buffer got back holds some older set, so whoever fills the next draft must write
        // every value of it.
        back_ = old & kIndex;
    }

    // Audio side: the set posted since the last take, or null.
    std::vector<float> const* take(bool& changed) {
        // Looks before swapping: without a fresh set the exchange would hand back a buffer taken
        // earlier. A post arriving after this check does no harm, as it leaves the fresh mark set.
        if (!(word_.load(std::memory_order_acquire) & kFresh))
            return nullptr;
        // Gives the old front buffer back with no marks, so the same set is not taken twice. With
        // front 1 and a word of 12, the word becomes 1, front becomes 0 and changed is true.
        std::uint32_t const old = word_.exchange(front_, std::memory_order_acq_rel);
        front_ = old & kIndex;
        changed = (old & kChanged) != 0;
        // The pointer stays valid until the next take, which may return this buffer to the main
        // thread for writing.
        return &slots_[front_];
    }

    // Forgets a set not taken yet; only while nothing processes.
    void drop() { word_.fetch_and(kIndex, std::memory_order_acq_rel); }

private:
    // The low two bits of the word hold a buffer index from 0 to 2; the two marks sit in the bits
    // above, so a single atomic exchange moves index and marks together.
    static constexpr std::uint32_t kIndex = 3;
    static constexpr std::uint32_t kFresh = 4;
    static constexpr std::uint32_t kChanged = 8;
    // back_, front_ and the index inside word_ are at all times three different numbers, because
    // post and take each swap one of them with the word. That is what keeps the two threads out of
    // each other's buffer.
    std::vector<float> slots_[3];
    std::uint32_t back_ = 0;                // the main thread's
    std::uint32_t front_ = 1;               // the audio side's
    std::atomic<std::uint32_t> word_{2};  // the one in between, and the marks
};

// One plug-in instance. The clap_plugin_t handed to the host lives inside it and points back to it
// through plugin_data, so both have the same lifetime, ending in pluginDestroy.
struct BuiltinPlugin {
    clap_plugin_t plugin{};
    EffectDef const* def = nullptr;
    clap_host_t const* host = nullptr;
    std::vector<float> target;   // what the host set
    std::vector<float> current;  // what the processor hears
    std::unique_ptr<Dsp> dsp;
    Ctx ctx;
    // Values or tempo have changed since the processor was last set. Effects clear it in
    // settleValues, instruments in setIfDirty.
    bool dirty = true;
    // Makes the next settleValues copy all targets at once instead of gliding, as after a load, a
    // reset or an activation.
    bool snap = true;
    // Some value in current has not reached its target yet. It carries a glide over from one
    // process call to the next; instruments do not glide.
    bool gliding = false;
    // Each value is atomic by itself and the set as a whole is not: a reader may see some
    // parameters from before a load and some from after it.
    std::unique_ptr<std::atomic<float>[]> shown;  // what the host reads back, one per parameter
    ValueMailbox loads;
    // Kept here so that tailGet need not call the processor while process may be changing it.
    std::atomic<double> tailSeconds{0.0};  // the processor's tail() after its last change
};

// Holds for plug-ins made by createPlugin, which stores the instance in plugin_data.
BuiltinPlugin& self(clap_plugin_t const* p) { return *static_cast<BuiltinPlugin*>(p->plugin_data); }

std::size_t paramCount(BuiltinPlugin const& s) { return s.def->params.size(); }

// The values must not outnumber the parameters, as shown has one slot for each.
void show(BuiltinPlugin& s, std::vector<float> const& values) {
    for (std::size_t i = 0; i < values.size(); ++i)
        s.shown[i].store(values[i], std::memory_order_relaxed);
}

// Starts a draft from the values the host sees now, because the buffer itself may hold a set from
// several loads ago.
std::vector<float>& shownDraft(BuiltinPlugin& s) {
    std::vector<float>& draft = s.loads.draft();
    for (std::size_t i = 0; i < draft.size(); ++i)
        draft[i] = s.shown[i].load(std::memory_order_relaxed);
    return draft;
}

// Main thread, with nothing processing.
void resetToDefaults(BuiltinPlugin& s) {
    // Also gives target and current their length, one value per parameter. Later code writes into
    // them in place and relies on that length.
    s.target.clear();
    for (ParamDef const& p : s.def->params)
        s.target.push_back(p.def);
    s.current = s.target;
    show(s, s.target);
    // A load posted earlier would otherwise replace the defaults at the next process or flush.
    s.loads.drop();
}

// Without a processor the tail is zero seconds.
void keepTail(BuiltinPlugin& s) { s.tailSeconds.store(s.dsp ? s.dsp->tail() : 0.0, std::memory_order_relaxed); }

// ---- Events and transport (audio thread) ----

void setDsp(BuiltinPlugin& s, float const* values) {
    // Passes a full value set to the processor, which also reads tempo and rate from the context.
    // The tail is asked for again straight after, since it can depend on the values.
    s.dsp->set(values, s.ctx);
    keepTail(s);
}

// A set loaded on the main thread, before anything else of the call.
void takeLoads(BuiltinPlugin& s) {
    bool changed = false;
    std::vector<float> const* values = s.loads.take(changed);
    if (!values)
        return;
    // Both sides have one value per parameter, so this overwrites in place and allocates nothing
    // on the audio thread.
    std::copy(values->begin(), values->end(), s.target.begin());
    // A set without the mark does not by itself make the processor be set again.
    if (changed)
        s.dirty = true;
    s.snap = true;
}

// Changes target and the value shown to the host; the processor hears of it at the next
// settleValues or setIfDirty. Parameter ids are indexes into def->params, hence the range check
// before each use as an index.
void applyParam(BuiltinPlugin& s, clap_event_header_t const* h) {
    clap_event_param_value_t const* e = clapx::paramEvent(h);
    if (!e || e->param_id >= paramCount(s))
        return;
    float const v = clampValue(s.def->params[e->param_id], e->value);
    s.target[e->param_id] = v;
    s.shown[e->param_id].store(v, std::memory_order_relaxed);
    s.dirty = true;
}

// Ignores the events' times. With one parameter set at frame 0 and again at frame 256, the target
// holds the second value before the first frame is processed.
void applyParams(BuiltinPlugin& s, clap_input_events_t const* in) {
    if (!in || !in->size || !in->get)
        return;
    std::uint32_t const n = in->size(in);
    for (std::uint32_t i = 0; i < n; ++i)
        applyParam(s, in->get(in, i));
}

void readTransport(BuiltinPlugin& s, clap_event_transport_t const* t) {
    // A tempo that is not a positive number would stall every synced effect.
    if (t && (t->flags & CLAP_TRANSPORT_HAS_TEMPO) && std::isfinite(t->tempo) && t->tempo > 0.0 &&
        std::fabs(t->tempo - s.ctx.bpm) > 0.01) {
        // The comparison is with the last tempo accepted, so a slow drift adds up until it passes
        // 0.01 BPM: from 120, a host tempo of 120.005 is ignored and 120.02 is taken.
        s.ctx.bpm = t->tempo;
        s.dirty = true;
    }
    if (t && (t->flags & CLAP_TRANSPORT_HAS_BEATS_TIMELINE)) {
        s.ctx.playing = (t->flags & CLAP_TRANSPORT_IS_PLAYING) != 0;
        // CLAP sends the song position as a fixed-point number; the division gives quarter-note
        // beats.
        s.ctx.beat = static_cast<double>(t->song_pos_beats) / static_cast<double>(CLAP_BEATTIME_FACTOR);
        // The bar length is counted in quarter notes: 6/8 gives 6 * 4 / 8 = 3. A zero in either
        // part of the signature leaves the previous length in place.
        if ((t->flags & CLAP_TRANSPORT_HAS_TIME_SIGNATURE) && t->tsig_num != 0 && t->tsig_denom != 0)
            s.ctx.barBeats = t->tsig_num * 4.0 / t->tsig_denom;
    } else {
        // Without a beat timeline the transport counts as stopped, while beat and barBeats keep
        // their last values.
        s.ctx.playing = false;
    }
}

// For example 24000 frames at 120 BPM and 48000 Hz are 24000 * 120 / 60 / 48000 = 1 beat.
double beatAfter(Ctx const& c, double start, std::uint32_t frames) { return start + frames * c.bpm / 60.0 / c.sr; }

// ---- Effects (audio thread) ----

struct Block {
    // Channel pointers refer to frame 0 of the host's block; the run functions add the offset
    // themselves.
    float* L;
    float* R;
    bool mono;  // R is L: the processor gets a scratch copy as its right channel
    // Null when the call has no usable sidechain input; a mono sidechain gives the same pointer
    // for both sides.
    float const* scL;
    float const* scR;
    double beat;  // at the block start
};

// Processor calls over frames [pos, pos + len) of the block, none longer
// than kMaxBlockFrames even when a host passes a longer block than it said.
void runEffect(BuiltinPlugin& s, Block const& b, std::uint32_t pos, std::uint32_t len) {
    float scratch[kMaxBlockFrames];
    for (std::uint32_t off = 0; off < len; off += kMaxBlockFrames) {
        std::uint32_t const at = pos + off;
        std::uint32_t const m = std::min(kMaxBlockFrames, len - off);
        // Worked out from the block start for every piece, so rounding errors do not add up from
        // piece to piece.
        s.ctx.beat = beatAfter(s.ctx, b.beat, at);
        // The sidechain pointers advance with the main signal, so the processor can index both
        // from 0.
        s.ctx.scL = b.scL ? b.scL + at : nullptr;
        s.ctx.scR = b.scR ? b.scR + at : nullptr;
        float* R = b.R + at;
        if (b.mono) {
            // The copy must come before the processor call, which overwrites the left channel in
            // place. What the processor writes to the scratch right channel is dropped.
            std::memcpy(scratch, b.L + at, m * sizeof(float));
            R = scratch;
        }
        s.dsp->process(b.L + at, R, static_cast<int>(m), s.ctx);
    }
}

// Moves the gliding values one step; true while any still glides.
bool glideStep(BuiltinPlugin& s, double coef) {
    // Moves each value by the fraction coef of its remaining distance. From 0 towards 1 with coef
    // 0.0645 the first step gives 0.0645, the next about 0.125.
    bool still = false;
    for (std::size_t i = 0; i < s.current.size(); ++i) {
        if (s.current[i] == s.target[i])
            continue;
        ParamDef const& p = s.def->params[i];
        double const c = s.current[i] + (static_cast<double>(s.target[i]) - s.current[i]) * coef;
        s.current[i] = static_cast<float>(c);
        // An exponential approach need not ever land on its target, so a value within a
        // hundred-thousandth of the parameter's range is set to it: 0.001 for a range of 0 to 100.
        // The lower bound keeps the distance above zero when hi equals lo.
        double const near = std::max(static_cast<double>(p.hi) - p.lo, 1e-6) * 1e-5;
        if (std::fabs(static_cast<double>(s.target[i]) - s.current[i]) <= near)
            s.current[i] = s.target[i];
        else
            still = true;
    }
    return still;
}

// Brings current up to date for effects. Parameters that do not glide jump at once; those that do
// keep their old value and leave the movement to processEffect.
void settleValues(BuiltinPlugin& s) {
    if (!s.dirty)
        return;
    s.dirty = false;
    s.gliding = false;
    for (std::size_t i = 0; i < s.current.size(); ++i) {
        if (s.snap || !glides(s.def->params[i]))
            s.current[i] = s.target[i];
        else if (s.current[i] != s.target[i])
            s.gliding = true;
    }
    // One use is enough: changes after this one glide again until something sets snap anew.
    s.snap = false;
    // When something glides, the loop in processEffect sets the processor after its first step,
    // and the values that jumped here arrive with that same call.
    if (!s.gliding)
        setDsp(s, s.current.data());
}

// The block a process call writes: main output port 0, its second channel
// (or the first again for mono). False when the host gave no usable output.
bool outputBlock(BuiltinPlugin const& s, clap_process_t const* pr, Block& b) {
    // Reads the block's start position from the context, so readTransport has to run first. Fails
    // unless the first channel has 32-bit samples.
    if (pr->audio_outputs_count < 1 || !pr->audio_outputs)
        return false;
    clap_audio_buffer_t const& out = pr->audio_outputs[0];
    if (out.channel_count < 1 || !out.data32 || !out.data32[0])
        return false;
    b.L = out.data32[0];
    b.R = out.channel_count >= 2 && out.data32[1] ? out.data32[1] : b.L;
    b.mono = b.R == b.L;
    b.beat = s.ctx.beat;
    return true;
}

// Runs an effect in place on the output buffers. Transport, events and settling come before the
// output check, so changes take hold even in a call without a usable output.
clap_process_status processEffect(BuiltinPlugin& s, clap_process_t const* pr) {
    readTransport(s, pr->transport);
    applyParams(s, pr->in_events);
    settleValues(s);

    Block b{};
    if (!outputBlock(s, pr, b))
        return CLAP_PROCESS_CONTINUE;
    std::uint32_t const n = pr->frames_count;

    if (pr->audio_inputs_count >= 1 && pr->audio_inputs) {
        clap_audio_buffer_t const& in = pr->audio_inputs[0];
        if (in.channel_count >= 1 && in.data32 && in.data32[0]) {
            float const* inL = in.data32[0];
            float const* inR = in.channel_count >= 2 && in.data32[1] ? in.data32[1] : inL;
            // The host may pass the same buffer as input and output, in which case nothing needs
            // copying. A mono input feeds both output channels.
            if (inL != b.L)
                std::memmove(b.L, inL, n * sizeof(float));
            if (b.R != b.L && b.R != inR)
                std::memmove(b.R, inR, n * sizeof(float));
        }
    }
    // The second input counts just for effects declared as receivers; for others the sidechain
    // pointers stay null.
    if (s.def->sidechain == kSidechainReceive && pr->audio_inputs_count >= 2 && pr->audio_inputs) {
        clap_audio_buffer_t const& sc = pr->audio_inputs[1];
        if (sc.channel_count >= 1 && sc.data32 && sc.data32[0]) {
            b.scL = sc.data32[0];
            b.scR = sc.channel_count >= 2 && sc.data32[1] ? sc.data32[1] : b.scL;
        }
    }

    // Each round moves the values, sets the processor and then processes up to 32 frames. At 48000
    // Hz the time constant is 480 frames and k = 1 - exp(-32 / 480), about 0.0645.
    if (s.gliding) {
        double const frames = s.ctx.sr * kGlideSeconds;
        double const k = 1.0 - std::exp(-static_cast<double>(kGlideStep) / frames);
        std::uint32_t pos = 0;
        while (pos < n) {
            std::uint32_t const left = n - pos;
            std::uint32_t const len = std::min(kGlideStep, left);
            // A shorter last step moves proportionally less, so glide speed does not depend on the
            // block size: 16 frames left give 1 - exp(-16 / 480), about 0.033.
            double const coef = left >= kGlideStep ? k : 1.0 - std::exp(-static_cast<double>(left) / frames);
            bool const still = glideStep(s, coef);
            setDsp(s, s.current.data());
            runEffect(s, b, pos, len);
            pos += len;
            s.gliding = still;
            // Once every value has arrived, the processor already holds the final set and the rest
            // of the block runs in one go.
            if (!still) {
                if (pos < n)
                    runEffect(s, b, pos, n - pos);
                break;
            }
        }
    } else if (n > 0) {
        runEffect(s, b, 0, n);
    }
    // These pointed into the host's buffers, which belong to this call alone.
    s.ctx.scL = nullptr;
    s.ctx.scR = nullptr;
    // runEffect left the beat at its last piece. It goes back to the block start, the position the
    // next block begins from if the host sends no timeline.
    s.ctx.beat = b.beat;
    return CLAP_PROCESS_CONTINUE;
}

// ---- Instruments (audio thread) ----

void setIfDirty(BuiltinPlugin& s) {
    // Instruments hear target directly, without gliding. Called before rendering and before each
    // note-on, so a note starts with the values set ahead of it.
    if (s.dirty) {
        setDsp(s, s.target.data());
        s.dirty = false;
    }
}

// Renders frames [from, to) in pieces of at most kMaxBlockFrames. The range may not be empty of
// meaning for the beat: it is counted from the block start, not from the first frame rendered
// here.
void renderInstrument(BuiltinPlugin& s, Block const& b, std::uint32_t from, std::uint32_t to) {
    setIfDirty(s);
    float scratch[kMaxBlockFrames];
    for (std::uint32_t at = from; at < to; at += kMaxBlockFrames) {
        std::uint32_t const m = std::min(kMaxBlockFrames, to - at);
        s.ctx.beat = beatAfter(s.ctx, b.beat, at);
        float* R = b.R + at;
        if (b.mono) {
            // The scratch right channel starts silent, like the output buffer that
            // processInstrument has cleared.
            std::memset(scratch, 0, m * sizeof(float));
            R = scratch;
        }
        s.dsp->process(b.L + at, R, static_cast<int>(m), s.ctx);
    }
}

bool isKey(int key) { return key >= 0 && key <= 127; }

// Applies one event at the point rendering has reached. Each event's size is checked before the
// cast, so a header too short for its type is ignored rather than read past its end.
void handleInstrumentEvent(BuiltinPlugin& s, clap_event_header_t const* h) {
    if (!h || h->space_id != CLAP_CORE_EVENT_SPACE_ID)
        return;
    switch (h->type) {
    case CLAP_EVENT_PARAM_VALUE:
        applyParam(s, h);
        break;
    case CLAP_EVENT_NOTE_ON: {
        if (h->size < sizeof(clap_event_note_t))
            return;
        auto const* e = reinterpret_cast<clap_event_note_t const*>(h);
        if (!isKey(e->key))
            return;
        // Parameter events at the same frame but earlier in the list must reach the processor
        // before the note does.
        setIfDirty(s);
        s.dsp->noteOn(e->key, static_cast<float>(e->velocity));
        break;
    }
    case CLAP_EVENT_NOTE_OFF:
    case CLAP_EVENT_NOTE_CHOKE: {
        if (h->size < sizeof(clap_event_note_t))
            return;
        auto const* e = reinterpret_cast<clap_event_note_t const*>(h);
        // A negative key is CLAP's wildcard and releases all notes. A choke is treated like a
        // note-off, and keys above 127 are ignored.
        if (e->key < 0)
            s.dsp->allNotesOff();
        else if (isKey(e->key))
            s.dsp->noteOff(e->key);
        break;
    }
    case CLAP_EVENT_MIDI: {
        if (h->size < sizeof(clap_event_midi_t))
            return;
        auto const* e = reinterpret_cast<clap_event_midi_t const*>(h);
        // Drops the channel, so notes on all 16 channels play the same instrument: 0x93 is handled
        // as 0x90.
        std::uint8_t const status = e->data[0] & 0xF0;
        std::uint8_t const d1 = e->data[1];
        std::uint8_t const d2 = e->data[2];
        if (d1 > 127 || d2 > 127)
            return;  // not a MIDI data byte
        // In MIDI a note-on with velocity 0 means note-off, which the next branch handles. Other
        // velocities are scaled to 0..1, so 64 becomes about 0.504.
        if (status == 0x90 && d2 > 0) {
            setIfDirty(s);
            s.dsp->noteOn(d1, d2 / 127.0f);
        } else if (status == 0x90 || status == 0x80) {
            // Reached by real note-offs and by note-ons of velocity 0.
            s.dsp->noteOff(d1);
        } else if (status == 0xB0 && (d1 == 120 || d1 == 123)) {
            // Controllers 120 (all sound off) and 123 (all notes off) have the same effect here.
            s.dsp->allNotesOff();
        }
        break;
    }
    default:
        break;
    }
}

// Renders up to each event's frame, applies the event, then goes on. With 256 frames and events at
// 64 and 200, the pieces are 0 to 64, 64 to 200 and 200 to 256.
clap_process_status processInstrument(BuiltinPlugin& s, clap_process_t const* pr) {
    readTransport(s, pr->transport);
    Block b{};
    if (!outputBlock(s, pr, b))
        return CLAP_PROCESS_CONTINUE;
    std::uint32_t const n = pr->frames_count;
    // The processor is given a silent buffer, since an instrument has no audio input to start
    // from.
    std::memset(b.L, 0, n * sizeof(float));
    if (!b.mono)
        std::memset(b.R, 0, n * sizeof(float));

    std::uint32_t rendered = 0;
    clap_input_events_t const* in = pr->in_events;
    std::uint32_t const count = in && in->size && in->get ? in->size(in) : 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        clap_event_header_t const* h = in->get(in, i);
        if (!h)
            continue;
        // An event timed past the block is applied after its last frame and is heard from the next
        // block on.
        std::uint32_t const t = std::min(h->time, n);
        // An event at a frame already rendered is applied at the current position; rendering does
        // not go back.
        if (rendered < t) {
            renderInstrument(s, b, rendered, t);
            rendered = t;
        }
        handleInstrumentEvent(s, h);
    }
    if (rendered < n)
        renderInstrument(s, b, rendered, n);
    s.ctx.beat = b.beat;
    return CLAP_PROCESS_CONTINUE;
}

// ---- clap_plugin ----

bool pluginInit(clap_plugin_t const* p) noexcept {
    BuiltinPlugin& s = self(p);
    s.dsp.reset();
    // A processor that cannot be made (out of memory) fails the creation
    // instead of ending the program.
    try {
        // A definition without a make function leaves the processor null, and init then reports
        // failure at its end.
        s.dsp = s.def->make ? s.def->make() : nullptr;
    } catch (...) {
        s.dsp.reset();
        return false;
    }
    resetToDefaults(s);
    // A new processor has heard nothing yet.
    s.dirty = true;
    // Together with dirty this sends the whole value set at the first process call, without a
    // glide from the defaults to values set before it.
    s.snap = true;
    s.gliding = false;
    keepTail(s);
    return s.dsp != nullptr;
}

// Frees the instance along with the processor and the clap_plugin_t that p points to; p is invalid
// afterwards.
void pluginDestroy(clap_plugin_t const* p) noexcept { delete &self(p); }

bool pluginActivate(clap_plugin_t const* p, double rate, std::uint32_t, std::uint32_t maxFrames) noexcept {
    BuiltinPlugin& s = self(p);
    // Glides and every time-based effect divide by the rate; the processors'
    // block buffers hold kMaxBlockFrames.
    if (!s.dsp || !std::isfinite(rate) || rate <= 0.0 || maxFrames > kMaxBlockFrames)
        return false;
    // Set before the processor is activated, and used from then on for beats, glides and the tail
    // length.
    s.ctx.sr = static_cast<float>(rate);
    // prepare sizes the lines and rings, megabytes for some effects: when
    // that fails the activation fails, and the host drops the instance.
    try {
        s.dsp->activate(s.ctx.sr);
    } catch (...) {
        return false;
    }
    // The processor may derive its coefficients from the rate, so the values have to be set again
    // after every activation.
    s.dirty = true;
    s.snap = true;
    keepTail(s);
    return true;
}

void pluginDeactivate(clap_plugin_t const*) noexcept {}
bool pluginStartProcessing(clap_plugin_t const*) noexcept { return true; }
void pluginStopProcessing(clap_plugin_t const*) noexcept {}

void pluginReset(clap_plugin_t const* p) noexcept {
    ScopedFlushToZero const ftz;
    BuiltinPlugin& s = self(p);
    if (s.dsp)
        s.dsp->reset();
    // Makes the next process call set all values again. With snap as well, a glide under way ends
    // at its target instead of going on after the reset.
    s.dirty = true;
    s.snap = true;
    keepTail(s);
}

clap_process_status pluginProcess(clap_plugin_t const* p, clap_process_t const* pr) noexcept {
    ScopedFlushToZero const ftz;
    BuiltinPlugin& s = self(p);
    if (!s.dsp || !pr)
        return CLAP_PROCESS_ERROR;
    // First of all, so that this call's own parameter events override a loaded set and not the
    // other way round.
    takeLoads(s);
    return s.def->instrument ? processInstrument(s, pr) : processEffect(s, pr);
}

void pluginOnMainThread(clap_plugin_t const*) noexcept {}

// ---- clap.params and param-hints ----

struct ParamTraits {
    static std::vector<ParamDef> const& params(clap_plugin_t const* p) noexcept { return self(p).def->params; }
    static constexpr std::uint32_t kFlags = CLAP_PARAM_IS_AUTOMATABLE;
    // The id must be below the parameter count. The value is read from shown because target
    // belongs to the audio side.
    static bool value(clap_plugin_t const* p, clap_id id, double& out) noexcept {
        out = self(p).shown[id].load(std::memory_order_relaxed);
        return true;
    }
    // Never alongside process, so a load still waiting goes first.
    static void flush(clap_plugin_t const* p, clap_input_events_t const* in) noexcept {
        // Updates target and shown without calling the processor; dirty stays set, and the next
        // process call passes the values on.
        BuiltinPlugin& s = self(p);
        takeLoads(s);
        applyParams(s, in);
    }
    static bool summary(clap_plugin_t const* p, clap_id const* ids, double const* values, std::uint32_t count,
                        char* out, std::uint32_t capacity) noexcept {
        EffectDef const& d = *self(p).def;
        if (!d.summary || capacity == 0 || !out)
            return false;
        // Builds a full value set from the host's id and value pairs, because the definition's
        // summary function expects one value per parameter.
        std::vector<float> const list = clapx::valueList(d.params, ids, values, count);
        std::string const t = d.summary(list.data());
        // An empty text counts as no summary.
        return !t.empty() && copyText(t, out, capacity);
    }
};
using Params = clapx::ParamCallbacks<ParamTraits>;

// ---- clap.tail ----

std::uint32_t tailGet(clap_plugin_t const* p) noexcept {
    // Gives the tail in frames: 2.5 seconds at 48000 Hz are 120000. CLAP reads the largest 32-bit
    // value as an endless tail, so an infinite tail returns it.
    BuiltinPlugin const& s = self(p);
    if (!s.dsp)
        return 0;
    double const seconds = s.tailSeconds.load(std::memory_order_relaxed);
    if (!std::isfinite(seconds))
        return UINT32_MAX;
    // The upper limit is one below that special value, so a very long finite tail is not mistaken
    // for an endless one. Clamping also keeps the conversion to an integer within range.
    double const frames = std::clamp(static_cast<double>(s.ctx.sr) * seconds, 0.0, 4294967294.0);
    return static_cast<std::uint32_t>(frames);
}

clap_plugin_tail_t const kTail{tailGet};

// ---- clap.state ----

bool stateSave(clap_plugin_t const* p, clap_ostream_t const* stream) noexcept {
    // Saves what the host sees, so a loaded set is included even when the audio side has not taken
    // it yet.
    BuiltinPlugin& s = self(p);
    std::vector<float> values(paramCount(s));
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = s.shown[i].load(std::memory_order_relaxed);
    return saveState(*s.def, values, stream);
}

bool stateLoad(clap_plugin_t const* p, clap_istream_t const* stream) noexcept {
    BuiltinPlugin& s = self(p);
    bool changed = false;
    std::vector<float>& draft = shownDraft(s);
    // On failure the draft is not posted: neither shown nor the audio side changes, and the next
    // load fills the draft afresh.
    if (!loadState(*s.def, draft, stream, changed))
        return false;
    // Shown before it is posted. Once posted, the audio side may take the set and store newer
    // event values in shown, which a later copy would overwrite.
    show(s, draft);
    s.loads.post(changed);
    return true;
}

clap_plugin_state_t const kState{stateSave, stateLoad};

// ---- clap.audio-ports ----

std::uint32_t audioPortsCount(clap_plugin_t const* p, bool isInput) noexcept {
    // There is one output in every case. Inputs are none for an instrument, two for an effect that
    // receives a sidechain and one for other effects.
    EffectDef const& d = *self(p).def;
    if (!isInput)
        return 1;
    if (d.instrument)
        return 0;
    return d.sidechain == kSidechainReceive ? 2 : 1;
}

bool audioPortsGet(clap_plugin_t const* p, std::uint32_t index, bool isInput, clap_audio_port_info_t* info) noexcept {
    if (!info || index >= audioPortsCount(p, isInput))
        return false;
    // Clears the whole struct first, so fields not set below read as zero.
    std::memset(info, 0, sizeof *info);
    info->id = index;
    info->channel_count = 2;
    info->port_type = CLAP_PORT_STEREO;
    if (index == 0) {
        copyText(isInput ? "In" : "Out", info->name, sizeof info->name);
        info->flags = CLAP_AUDIO_PORT_IS_MAIN;
        // Pairs main input and output 0, which lets the host pass one buffer for both;
        // processEffect then skips its copy.
        info->in_place_pair = 0;
    } else {
        copyText("Sidechain", info->name, sizeof info->name);
        info->flags = 0;
        // The sidechain is still read while the output is being written, so it is not offered for
        // sharing a buffer.
        info->in_place_pair = CLAP_INVALID_ID;
    }
    return true;
}

clap_plugin_audio_ports_t const kAudioPorts{audioPortsCount, audioPortsGet};

// ---- clap.note-ports ----

std::uint32_t notePortsCount(clap_plugin_t const* p, bool isInput) noexcept { return self(p).def->instrument && isInput ? 1 : 0; }

bool notePortsGet(clap_plugin_t const* p, std::uint32_t index, bool isInput, clap_note_port_info_t* info) noexcept {
    if (!info || index >= notePortsCount(p, isInput))
        return false;
    std::memset(info, 0, sizeof *info);
    info->id = 0;
    // Both kinds are declared because handleInstrumentEvent accepts CLAP notes and raw MIDI
    // messages alike.
    info->supported_dialects = CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI;
    info->preferred_dialect = CLAP_NOTE_DIALECT_CLAP;
    copyText("Notes", info->name, sizeof info->name);
    return true;
}

clap_plugin_note_ports_t const kNotePorts{notePortsCount, notePortsGet};

// ---- clap.remote-controls ----

std::uint32_t remoteCount(clap_plugin_t const* p) noexcept { return static_cast<std::uint32_t>(self(p).def->pages.size()); }

bool remoteGet(clap_plugin_t const* p, std::uint32_t index, clap_remote_controls_page_t* page) noexcept {
    EffectDef const& d = *self(p).def;
    if (!page || index >= d.pages.size())
        return false;
    std::memset(page, 0, sizeof *page);
    PageDef const& pd = d.pages[index];
    page->page_id = index;
    copyText(pd.name, page->page_name, sizeof page->page_name);
    // A CLAP page has a fixed number of slots. Slots the page does not fill get the invalid id,
    // and parameters beyond the last slot are left out.
    for (std::size_t i = 0; i < CLAP_REMOTE_CONTROLS_COUNT; ++i)
        page->param_ids[i] = i < pd.params.size() ? pd.params[i] : CLAP_INVALID_ID;
    page->is_for_preset = false;
    return true;
}

clap_plugin_remote_controls_t const kRemoteControls{remoteCount, remoteGet};

// ---- clap.preset-load ----

bool presetFromLocation(clap_plugin_t const* p, std::uint32_t kind, char const*, char const* loadKey) noexcept {
    BuiltinPlugin& s = self(p);
    std::size_t index = 0;
    // The key is the preset's position written as text, as providerGetMetadata hands it out. The
    // location argument is unused, since presets of this kind live in the plug-in itself.
    if (kind != CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN || !clapx::readLoadKey(loadKey, s.def->presets.size(), index))
        return false;
    // Begins with the defaults, so a parameter the preset does not list returns to its default
    // instead of keeping its present value.
    std::vector<float>& draft = s.loads.draft();
    for (std::size_t i = 0; i < paramCount(s); ++i)
        draft[i] = s.def->params[i].def;
    // Entries for parameters the effect does not have are skipped, and the others are brought into
    // range.
    for (auto const& [param, value] : s.def->presets[index].values)
        if (param < paramCount(s))
            draft[param] = clampValue(s.def->params[param], value);
    show(s, draft);
    // Marked as changed without comparing, so the processor is set again even when the preset
    // equals the present values.
    s.loads.post(true);
    if (s.host && s.host->get_extension) {
        // Tells the host which preset is now loaded, asking for the extension under its current id
        // and then under the compatibility id.
        auto const* ext = static_cast<clap_host_preset_load_t const*>(s.host->get_extension(s.host, CLAP_EXT_PRESET_LOAD));
        if (!ext)
            ext = static_cast<clap_host_preset_load_t const*>(
                s.host->get_extension(s.host, CLAP_EXT_PRESET_LOAD_COMPAT));
        if (ext && ext->loaded)
            ext->loaded(s.host, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, loadKey);
    }
    return true;
}

clap_plugin_preset_load_t const kPresetLoad{presetFromLocation};

// ---- Own extensions ----

bool paramText(clap_plugin_t const* p, clap_id id, double value, clap_id const* ids, double const* values,
               std::uint32_t count, char* out, std::uint32_t capacity) noexcept {
    // Texts for a parameter whose wording depends on other parameters. Effects without textWith do
    // not offer the extension at all.
    EffectDef const& d = *self(p).def;
    if (!d.textWith || id >= d.params.size() || capacity == 0 || !out)
        return false;
    std::vector<float> list = clapx::valueList(d.params, ids, values, count);
    // The value asked about replaces the one in the list, so the host can get the text of a value
    // it has not set.
    list[id] = clampValue(d.params[id], value);
    std::string const t = d.textWith(id, list.data());
    return !t.empty() && copyText(t, out, capacity);
}

orvl_plugin_param_text_t const kParamText{paramText};

std::uint32_t sidechainRole(clap_plugin_t const* p) noexcept { return static_cast<std::uint32_t>(self(p).def->sidechain); }
// Negative values all become -1, so the host has one number to test for when there is no bus
// parameter.
std::int32_t sidechainBusParam(clap_plugin_t const* p) noexcept { return std::max(self(p).def->busParam, -1); }

orvl_plugin_sidechain_bus_t const kSidechainBus{sidechainRole, sidechainBusParam};

bool screenOpen(clap_plugin_t const* p, std::uint32_t, std::uint32_t) noexcept {
    // Succeeds when the processor has a page to draw; the size arguments are not used.
    BuiltinPlugin const& s = self(p);
    return s.dsp && s.dsp->hasView();
}

void screenClose(clap_plugin_t const*) noexcept {}

void screenDraw(clap_plugin_t const* p, void* canvas, orvl_host_screen_t const* host, orvl_screen_focus_t const* focus) noexcept {
    BuiltinPlugin& s = self(p);
    if (!s.dsp)
        return;
    View v;
    v.host = canvas;
    v.fns = host;
    v.effect = s.def;
    // Without a focus the view keeps its default section, cursor and editing state.
    if (focus) {
        v.section = focus->page;
        v.cursor = focus->cursor;
        v.editing = focus->editing;
    }
    s.dsp->draw(v);
}

std::uint32_t screenCursorOrder(clap_plugin_t const* p, clap_id* ids, std::uint32_t capacity) noexcept {
    EffectDef const& d = *self(p).def;
    if (!ids)
        return 0;
    // Writes at most capacity ids and returns how many were written, not how many there are.
    std::uint32_t const n = static_cast<std::uint32_t>(std::min<std::size_t>(d.cursor.size(), capacity));
    std::copy_n(d.cursor.begin(), n, ids);
    return n;
}

orvl_plugin_screen_t const kScreen{screenOpen, screenClose, screenDraw, screenCursorOrder};

bool is(char const* id, char const* name) { return std::strcmp(id, name) == 0; }

// Answers null for what this definition lacks, so the host does not offer it. The tables are
// constants shared by all instances.
void const* pluginGetExtension(clap_plugin_t const* p, char const* id) noexcept {
    if (!id)
        return nullptr;
    BuiltinPlugin const& s = self(p);
    EffectDef const& d = *s.def;
    if (is(id, CLAP_EXT_PRESET_LOAD) || is(id, CLAP_EXT_PRESET_LOAD_COMPAT))
        return d.presets.empty() ? nullptr : &kPresetLoad;
    if (is(id, CLAP_EXT_PARAMS))
        return &Params::params;
    if (is(id, CLAP_EXT_TAIL))
        return d.instrument ? nullptr : &kTail;
    if (is(id, CLAP_EXT_STATE))
        return &kState;
    if (is(id, CLAP_EXT_AUDIO_PORTS))
        return &kAudioPorts;
    if (is(id, CLAP_EXT_NOTE_PORTS))
        return d.instrument ? &kNotePorts : nullptr;
    if (is(id, ORVL_EXT_PARAM_HINTS))
        return &Params::hints;
    if (is(id, ORVL_EXT_PARAM_TEXT))
        return d.textWith ? &kParamText : nullptr;
    if (is(id, ORVL_EXT_SIDECHAIN_BUS))
        return d.sidechain == kSidechainSend ? &kSidechainBus : nullptr;
    if (is(id, CLAP_EXT_REMOTE_CONTROLS) || is(id, CLAP_EXT_REMOTE_CONTROLS_COMPAT))
        return d.pages.empty() ? nullptr : &kRemoteControls;
    // Depends on the processor, which exists after a successful init; before that the answer is
    // null.
    if (is(id, ORVL_EXT_SCREEN))
        return s.dsp && s.dsp->hasView() ? &kScreen : nullptr;
    return nullptr;
}

// ---- Factories ----

struct FactoryTraits {
    using Descriptor = BuiltinDescriptor;
    static auto const& defs() { return builtinEffects(); }
    static void describe(EffectDef const& def, Descriptor& out) { fx::describe(def, out); }
    static clap_plugin_t const* create(EffectDef const& def, clap_plugin_descriptor_t const* desc,
                                       clap_host_t const* host) {
        // The instance is returned without a processor; the host's init call makes it.
        return createPlugin(def, desc, host);
    }
};
using Factory = clapx::BuiltinFactory<FactoryTraits>;

// ---- Preset discovery ----

struct PresetProvider {
    // Embedded like the plug-in struct of BuiltinPlugin: provider_data points back to the object,
    // and providerDestroy deletes it.
    clap_preset_discovery_provider_t provider{};
    EffectDef const* def = nullptr;
    clap_preset_discovery_indexer_t const* indexer = nullptr;
};

PresetProvider& provider(clap_preset_discovery_provider_t const* p) { return *static_cast<PresetProvider*>(p->provider_data); }

bool providerInit(clap_preset_discovery_provider_t const* p) noexcept {
    PresetProvider const& s = provider(p);
    if (!s.indexer || !s.indexer->declare_location)
        return false;
    // A single location of the plug-in kind with a null path says that the presets are inside the
    // plug-in and no files need scanning.
    clap_preset_discovery_location_t loc{};
    loc.flags = CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT;
    loc.name = "Factory";
    loc.kind = CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN;
    loc.location = nullptr;
    return s.indexer->declare_location(s.indexer, &loc);
}

void providerDestroy(clap_preset_discovery_provider_t const* p) noexcept { delete &provider(p); }

bool providerGetMetadata(clap_preset_discovery_provider_t const* p, std::uint32_t kind, char const*,
                         clap_preset_discovery_metadata_receiver_t const* r) noexcept {
    EffectDef const& d = *provider(p).def;
    if (kind != CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN || !r || !r->begin_preset)
        return false;
    clap_universal_plugin_id_t const pluginId{"clap", d.id.c_str()};
    for (std::size_t i = 0; i < d.presets.size(); ++i) {
        PresetDef const& preset = d.presets[i];
        // The position doubles as the load key that presetFromLocation reads back. Inserting or
        // reordering presets therefore changes what a key kept by a host loads.
        std::string const key = std::to_string(i);
        // The receiver can end the listing by refusing a preset; the call still counts as
        // successful.
        if (!r->begin_preset(r, preset.name.c_str(), key.c_str()))
            break;
        if (r->add_plugin_id)
            r->add_plugin_id(r, &pluginId);
        if (r->set_flags)
            r->set_flags(r, CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT);
        if (r->add_creator)
            r->add_creator(r, "Orvelin");
        if (!preset.feature.empty() && r->add_feature)
            r->add_feature(r, preset.feature.c_str());
    }
    return true;
}

void const* providerGetExtension(clap_preset_discovery_provider_t const*, char const*) noexcept { return nullptr; }

struct ProviderStore {
    std::size_t count = 0;
    // A fixed array, not a growing vector: each descriptor points into its own entry's strings,
    // and hosts receive the entries' addresses, so entries must not move once filled.
    std::unique_ptr<PresetProviderDescriptor[]> entries;
};

ProviderStore const& providers() {
    // Built on the first call and kept until the program ends; C++ guarantees that concurrent
    // first calls build it once. Effects without presets get no entry, so indexes here differ from
    // those in builtinEffects.
    static ProviderStore const store = [] {
        ProviderStore st;
        std::vector<EffectDef const*> withPresets;
        for (EffectDef const* d : builtinEffects())
            if (!d->presets.empty())
                withPresets.push_back(d);
        st.count = withPresets.size();
        st.entries = std::make_unique<PresetProviderDescriptor[]>(st.count);
        for (std::size_t i = 0; i < st.count; ++i)
            describePresets(*withPresets[i], st.entries[i]);
        return st;
    }();
    return store;
}

std::uint32_t presetFactoryCount(clap_preset_discovery_factory_t const*) noexcept {
    return static_cast<std::uint32_t>(providers().count);
}

clap_preset_discovery_provider_descriptor_t const* presetFactoryDescriptor(clap_preset_discovery_factory_t const*,
                                                                           std::uint32_t index) noexcept {
    ProviderStore const& st = providers();
    return index < st.count ? &st.entries[index].desc : nullptr;
}

clap_preset_discovery_provider_t const* presetFactoryCreate(clap_preset_discovery_factory_t const*,
                                                            clap_preset_discovery_indexer_t const* indexer,
                                                            char const* id) noexcept {
    if (!id)
        return nullptr;
    ProviderStore const& st = providers();
    // Compares the text of the ids, which describePresets forms from the effect's id and a suffix.
    for (std::size_t i = 0; i < st.count; ++i)
        if (st.entries[i].id == id)
            return createPresetProvider(*st.entries[i].def, &st.entries[i].desc, indexer);
    return nullptr;
}

clap_preset_discovery_factory_t const kPresetFactory{presetFactoryCount, presetFactoryDescriptor, presetFactoryCreate};

}  // namespace

// The descriptor keeps pointers into def and into out.features, so def must outlive out, and out
// must stay where it is after this call.
void describe(EffectDef const& def, BuiltinDescriptor& out) {
    out.def = &def;
    out.features[0] = def.instrument ? CLAP_PLUGIN_FEATURE_INSTRUMENT : CLAP_PLUGIN_FEATURE_AUDIO_EFFECT;
    // The list ends at the first null. An empty feature therefore leaves just the instrument or
    // effect entry.
    out.features[1] = def.feature.empty() ? nullptr : def.feature.c_str();
    out.features[2] = nullptr;
    clapx::fillDescriptor(out.desc, def.id, def.name, def.version, "", out.features);
}

clap_plugin_factory_t const* builtinFactory() { return &Factory::factory; }

// The host owns the result through the returned pointer and frees it with destroy. def, desc and
// host are kept as pointers and must outlive the instance.
clap_plugin_t* createPlugin(EffectDef const& def, clap_plugin_descriptor_t const* desc, clap_host_t const* host) {
    auto* s = new BuiltinPlugin;
    s->def = &def;
    s->host = host;
    // Both buffers need their size before resetToDefaults, which writes shown.
    s->shown = std::make_unique<std::atomic<float>[]>(def.params.size());
    s->loads.size(def.params.size());
    resetToDefaults(*s);
    clap_plugin_t& p = s->plugin;
    p.desc = desc;
    p.plugin_data = s;
    p.init = pluginInit;
    p.destroy = pluginDestroy;
    p.activate = pluginActivate;
    p.deactivate = pluginDeactivate;
    p.start_processing = pluginStartProcessing;
    p.stop_processing = pluginStopProcessing;
    p.reset = pluginReset;
    p.process = pluginProcess;
    p.get_extension = pluginGetExtension;
    p.on_main_thread = pluginOnMainThread;
    return &p;
}

void describePresets(EffectDef const& def, PresetProviderDescriptor& out) {
    out.def = &def;
    // The strings are set before their c_str pointers are stored below. Changing them later, or
    // moving out, would leave the descriptor pointing at old text.
    out.id = def.id + ".presets";
    out.name = def.name + " presets";
    out.desc.clap_version = CLAP_VERSION_INIT;
    out.desc.id = out.id.c_str();
    out.desc.name = out.name.c_str();
    out.desc.vendor = "Orvelin";
}

clap_preset_discovery_factory_t const* builtinPresetFactory() { return &kPresetFactory; }

clap_preset_discovery_provider_t const* createPresetProvider(EffectDef const& def,
                                                             clap_preset_discovery_provider_descriptor_t const* desc,
                                                             clap_preset_discovery_indexer_t const* indexer) {
    // Released through the provider's destroy call. The indexer is stored here and first used in
    // providerInit.
    auto* s = new PresetProvider;
    s->def = &def;
    s->indexer = indexer;
    clap_preset_discovery_provider_t& p = s->provider;
    p.desc = desc;
    p.provider_data = s;
    p.init = providerInit;
    p.destroy = providerDestroy;
    p.get_metadata = providerGetMetadata;
    p.get_extension = providerGetExtension;
    return &p;
}

}  // namespace orvl::fx

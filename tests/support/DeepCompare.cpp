/*
 * Compares two model values member by member and reports the first difference as a path with both
 * values. compare starts a fresh Differ, whose record calls the members overload for the type;
 * each listed member goes through Differ's call operator to visit, which compares plain values,
 * steps into pairs and lists, and hands other types back to record. The path grows and shrinks
 * with that recursion, and the first failure fills a message that makes later steps return early.
 * samePoolEntries stands apart and matches two audio pools by id.
 */
#include "DeepCompare.h"

#include <cxxabi.h>

#include <bit>
#include <cmath>
#include <concepts>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <type_traits>
#include <typeinfo>

namespace orvl::test {

namespace {

// Walks two values member by member and keeps the path of the first difference.
class Differ {
public:
    // The message doubles as the failure flag, so whatever reports a difference must store a
    // non-empty text. fail does so even for two empty strings, since it writes the separators
    // around them.
    bool failed() const { return !message_.empty(); }
    std::string const& message() const { return message_; }

    // Called by the members overloads for one named member. The name is kept as a bare pointer
    // while the member is walked, so it must outlive the call; string literals do.
    template <class T>
    void operator()(char const* name, T const& a, T const& b) {
        // Once a difference is recorded the rest of the walk falls through here, so the message
        // names the first one in listing order and is not overwritten by a later one.
        if (failed())
            return;
        path_.push_back({name, 0});
        visit(a, b);
        // The step is removed on failure too. That loses nothing, because the message was built as
        // text while the step was still on the path.
        path_.pop_back();
    }

    // The same walk for a list element. The null name is what tells putPath to print the index in
    // brackets.
    template <class T>
    void at(std::size_t i, T const& a, T const& b) {
        if (failed())
            return;
        path_.push_back({nullptr, i});
        visit(a, b);
        path_.pop_back();
    }

    // Must run while path_ still leads to the differing value, as the text is composed at once. A
    // gain of 1 against 0.5 in the second of some layers ends as "layers[1].gain: 1 vs 0.5".
    template <class T>
    void fail(T const& a, T const& b) {
        std::ostringstream out;
        putPath(out);
        out << ": ";
        put(out, a);
        out << " vs ";
        put(out, b);
        message_ = out.str();
    }

    // Walks a record's listed members, then holds the result to the record's
    // own ==: equal listed members of unequal records mean a member this file
    // does not list. NaNs compare unequal under ==, so a record holding one is
    // left to the member walk.
    template <class T>
    void record(T const& a, T const& b) {
        // The count is taken per record, so a NaN switches off the == check only for the records
        // that contain it. With a NaN in layers[0], that layer and its owners skip the check,
        // while layers[1] takes its own count and is still checked.
        std::size_t const nansBefore = nans_;
        // The overloads are declared further down. The call still finds them because it depends on
        // T and is looked up through Differ's own namespace when the template is instantiated.
        members(*this, a, b);
        // A record type without a usable == gets the member walk alone, so nothing would report a
        // member left out of its list.
        if constexpr (std::equality_comparable<T>) {
            if (!failed() && nans_ == nansBefore && !(a == b)) {
                std::ostringstream out;
                putPath(out);
                // At the root the path is empty, and the separator is dropped so that the message
                // does not begin with a colon.
                out << (path_.empty() ? "" : ": ") << "every listed member is equal but the " << typeName<T>()
                    << " values are not ==; a member of " << typeName<T>() << " is not listed in the deep compare";
                message_ = out.str();
            }
        }
    }

private:
    // A dot goes before a name unless it opens the path, and an index attaches directly to what
    // precedes it. The steps tracks, 1, events, 4, v print as "tracks[1].events[4].v".
    void putPath(std::ostream& out) const {
        for (std::size_t i = 0; i < path_.size(); ++i) {
            if (!path_[i].name)
                out << '[' << path_[i].index << ']';
            else
                out << (i > 0 ? "." : "") << path_[i].name;
        }
    }

    // Gives a readable type name for the message, falling back to the raw typeid name when
    // demangling fails.
    template <class T>
    static std::string typeName() {
        int status = 0;
        char* name = abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status);
        std::string out = status == 0 && name ? name : typeid(T).name();
        // The demangler returns a malloc'd buffer that the caller owns. It is freed after the copy
        // into out, and freeing null after a failed call does nothing.
        std::free(name);
        return out;
    }

    // Formats a value for the message. One-byte integers are widened to int because a stream would
    // print them as characters: a value of 65 would show as "A". Enums print as their number,
    // having no text form here, and strings are quoted so that an empty one can be seen.
    template <class T>
    static void put(std::ostream& out, T const& v) {
        if constexpr (std::is_same_v<T, std::string>)
            out << '"' << v << '"';
        else if constexpr (std::is_enum_v<T>)
            out << static_cast<long long>(v);
        else if constexpr (std::is_integral_v<T> && sizeof(T) == 1)
            out << static_cast<int>(v);
        else if constexpr (std::is_arithmetic_v<T>)
            out << v;
        else
            out << "(value)";
    }

    // Defined after the type traits and the members overloads, because its branches use the
    // traits.
    template <class T>
    void visit(T const& a, T const& b);

    // A member name, or (name null) an index into a list.
    struct Step {
        // Borrowed, not owned; the call operator stores the pointer it was given.
        char const* name;
        // Read only when name is null; named steps store 0 here.
        std::size_t index;
    };
    // The steps from the root value to the one being compared. Each push is matched by a pop, so
    // the path is back to its earlier length when a walk returns.
    std::vector<Step> path_;
    // Empty until the first difference is found.
    std::string message_;
    std::size_t nans_ = 0;  // NaNs met on either side so far
};

// These traits pick the branch in visit. Each is false by default and true for its own template
// with whatever arguments, so a list with a custom allocator is still walked by element. A
// container without a trait would land in the record branch and need a members overload.
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsDeque : std::false_type {};
template <class T, class A>
struct IsDeque<std::deque<T, A>> : std::true_type {};
template <class T>
struct IsArray : std::false_type {};
template <class T, std::size_t N>
struct IsArray<std::array<T, N>> : std::true_type {};
// Also true for SharedArray: visit needs just size() and indexing, so both shared forms can take
// the same loop as the standard containers.
template <class T>
struct IsSharedList : std::false_type {};
template <class T>
struct IsSharedList<SharedList<T>> : std::true_type {};
template <class T, std::size_t N>
struct IsSharedList<SharedArray<T, N>> : std::true_type {};
template <class T>
struct IsPair : std::false_type {};
template <class A, class B>
struct IsPair<std::pair<A, B>> : std::true_type {};

// From here on, one overload per record type. The label passed with each member becomes its step
// in the path, and the order of the calls decides which of several differences is reported. A new
// member needs a line in its overload; without one, record can notice a difference in it through
// == but cannot name it.
void members(Differ& d, LoopShape const& a, LoopShape const& b) {
    d("xf", a.xf, b.xf);
    d("xft", a.xft, b.xft);
    d("tl", a.tl, b.tl);
    d("ts", a.ts, b.ts);
}

void members(Differ& d, Envelope const& a, Envelope const& b) {
    d("attack", a.attack, b.attack);
    d("hold", a.hold, b.hold);
    d("decay", a.decay, b.decay);
    d("sustain", a.sustain, b.sustain);
    d("release", a.release, b.release);
    d("attackCurve", a.attackCurve, b.attackCurve);
    d("decayCurve", a.decayCurve, b.decayCurve);
    d("releaseCurve", a.releaseCurve, b.releaseCurve);
    d("ad", a.ad, b.ad);
    d("decayFromEnd", a.decayFromEnd, b.decayFromEnd);
}

void members(Differ& d, FxSlot const& a, FxSlot const& b) {
    d("id", a.id, b.id);
    d("name", a.name, b.name);
    d("bypass", a.bypass, b.bypass);
    d("scBus", a.scBus, b.scBus);
    d("settings", a.settings, b.settings);
    d("values", a.values, b.values);
    d("state", a.state, b.state);
    d("preset", a.preset, b.preset);
}

// Members of number, text or enum type are compared on the spot, while record members such as a
// loop shape recurse through visit into their own overload, giving paths like "shape.tl".
void members(Differ& d, Layer const& a, Layer const& b) {
    d("sample", a.sample, b.sample);
    d("sliceStart", a.sliceStart, b.sliceStart);
    d("sliceEnd", a.sliceEnd, b.sliceEnd);
    d("sliceLoopStart", a.sliceLoopStart, b.sliceLoopStart);
    d("lm", a.lm, b.lm);
    d("shape", a.shape, b.shape);
    d("lov", a.lov, b.lov);
    d("llm", a.llm, b.llm);
    d("slicePts", a.slicePts, b.slicePts);
    d("sliceN", a.sliceN, b.sliceN);
    d("semitone", a.semitone, b.semitone);
    d("cents", a.cents, b.cents);
    d("gain", a.gain, b.gain);
    d("pan", a.pan, b.pan);
    d("velLow", a.velLow, b.velLow);
    d("velHigh", a.velHigh, b.velHigh);
    d("rev", a.rev, b.rev);
    d("root", a.root, b.root);
    d("ktrk", a.ktrk, b.ktrk);
}

// Also runs for the Pad part of a Keygroup, so a line added here covers both types.
void members(Differ& d, Pad const& a, Pad const& b) {
    d("layers", a.layers, b.layers);
    d("trig", a.trig, b.trig);
    d("loopLock", a.loopLock, b.loopLock);
    d("polyphony", a.polyphony, b.polyphony);
    d("mg", a.mg, b.mg);
    d("cuts", a.cuts, b.cuts);
    d("plays", a.plays, b.plays);
    d("lplay", a.lplay, b.lplay);
    d("velLvl", a.velLvl, b.velLvl);
    d("amp", a.amp, b.amp);
    d("velAtk", a.velAtk, b.velAtk);
    d("velStart", a.velStart, b.velStart);
    d("ft", a.ft, b.ft);
    d("fc", a.fc, b.fc);
    d("fq", a.fq, b.fq);
    d("fenvAmt", a.fenvAmt, b.fenvAmt);
    d("fkey", a.fkey, b.fkey);
    d("fvel", a.fvel, b.fvel);
    d("fvelEnv", a.fvelEnv, b.fvelEnv);
    d("fenv", a.fenv, b.fenv);
    d("outDest", a.outDest, b.outDest);
    d("outSub", a.outSub, b.outSub);
    d("outBits", a.outBits, b.outBits);
    d("sends", a.sends, b.sends);
    d("level", a.level, b.level);
    d("pan", a.pan, b.pan);
    d("mute", a.mute, b.mute);
    d("solo", a.solo, b.solo);
    d("fx", a.fx, b.fx);
    d("warp", a.warp, b.warp);
    d("warpSync", a.warpSync, b.warpSync);
    d("stretch", a.stretch, b.stretch);
    d("sampleBpm", a.sampleBpm, b.sampleBpm);
    d("warpAlgo", a.warpAlgo, b.warpAlgo);
}

void members(Differ& d, Keygroup const& a, Keygroup const& b) {
    // The casts select the Pad overload; without them this function would call itself without end.
    // Calling it directly adds no step, so an inherited member reads "keygroups[1].amp".
    // Keygroup's own ==, where it has one, is then checked by record over the whole object.
    members(d, static_cast<Pad const&>(a), static_cast<Pad const&>(b));
    d("lo", a.lo, b.lo);
    d("hi", a.hi, b.hi);
}

// Identity comes first: two programs that differ both in id and in one pad are reported by their
// id.
void members(Differ& d, Program const& a, Program const& b) {
    d("id", a.id, b.id);
    d("name", a.name, b.name);
    d("type", a.type, b.type);
    d("padColorsOn", a.padColorsOn, b.padColorsOn);
    d("universal", a.universal, b.universal);
    d("color", a.color, b.color);
    d("padColor", a.padColor, b.padColor);
    d("hit", a.hit, b.hit);
    d("unused", a.unused, b.unused);
    d("follow", a.follow, b.follow);
    d("pads", a.pads, b.pads);
    d("padNotes", a.padNotes, b.padNotes);
    d("keygroups", a.keygroups, b.keygroups);
    d("port", a.port, b.port);
    d("channel", a.channel, b.channel);
    d("instrument", a.instrument, b.instrument);
    d("mono", a.mono, b.mono);
    d("legato", a.legato, b.legato);
    d("glide", a.glide, b.glide);
    d("transpose", a.transpose, b.transpose);
    d("bend", a.bend, b.bend);
    d("tune", a.tune, b.tune);
    d("fine", a.fine, b.fine);
    d("voices", a.voices, b.voices);
    d("fx", a.fx, b.fx);
    d("level", a.level, b.level);
    d("pan", a.pan, b.pan);
    d("sends", a.sends, b.sends);
    d("mute", a.mute, b.mute);
    d("solo", a.solo, b.solo);
}

void members(Differ& d, SliceLoop const& a, SliceLoop const& b) {
    d("at", a.at, b.at);
    d("lm", a.lm, b.lm);
    d("shape", a.shape, b.shape);
}

void members(Differ& d, Sample const& a, Sample const& b) {
    d("id", a.id, b.id);
    d("name", a.name, b.name);
    d("file", a.file, b.file);
    d("rate", a.rate, b.rate);
    d("ch", a.ch, b.ch);
    d("frames", a.frames, b.frames);
    d("bpm", a.bpm, b.bpm);
    d("detectedBpm", a.detectedBpm, b.detectedBpm);
    d("root", a.root, b.root);
    d("key", a.key, b.key);
    d("start", a.start, b.start);
    d("end", a.end, b.end);
    d("loopAt", a.loopAt, b.loopAt);
    d("lm", a.lm, b.lm);
    d("shape", a.shape, b.shape);
    d("chop", a.chop, b.chop);
    d("chopDb", a.chopDb, b.chopDb);
    d("chopN", a.chopN, b.chopN);
    d("chopBeats", a.chopBeats, b.chopBeats);
    d("slices", a.slices, b.slices);
    d("sliceLink", a.sliceLink, b.sliceLink);
    d("sliceEnds", a.sliceEnds, b.sliceEnds);
    d("sliceLoops", a.sliceLoops, b.sliceLoops);
    d("chopEnd", a.chopEnd, b.chopEnd);
}

// The labels repeat the short field names exactly, so a reported path can be searched for in the
// model as it stands.
void members(Differ& d, NoteEvent const& a, NoteEvent const& b) {
    d("t", a.t, b.t);
    d("n", a.n, b.n);
    d("v", a.v, b.v);
    d("d", a.d, b.d);
    d("sl", a.sl, b.sl);
    d("tu", a.tu, b.tu);
    d("co", a.co, b.co);
    d("at", a.at, b.at);
    d("de", a.de, b.de);
    d("pr", a.pr, b.pr);
    d("ra", a.ra, b.ra);
    d("x", a.x, b.x);
}

void members(Differ& d, AutoEvent const& a, AutoEvent const& b) {
    d("t", a.t, b.t);
    d("ty", a.ty, b.ty);
    d("tg", a.tg, b.tg);
    d("p", a.p, b.p);
    d("v", a.v, b.v);
    d("inv", a.inv, b.inv);
    d("x", a.x, b.x);
}

void members(Differ& d, TempoChange const& a, TempoChange const& b) {
    d("t", a.t, b.t);
    d("bpm", a.bpm, b.bpm);
    d("stock", a.stock, b.stock);
}

void members(Differ& d, TimeSignature const& a, TimeSignature const& b) {
    d("num", a.num, b.num);
    d("den", a.den, b.den);
}

void members(Differ& d, SigChange const& a, SigChange const& b) {
    d("bar", a.bar, b.bar);
    d("num", a.num, b.num);
    d("den", a.den, b.den);
}

// The event lists come before the mixer values, so a track that differs in both is reported by its
// events.
void members(Differ& d, Track const& a, Track const& b) {
    d("id", a.id, b.id);
    d("name", a.name, b.name);
    d("type", a.type, b.type);
    d("program", a.program, b.program);
    d("events", a.events, b.events);
    d("automation", a.automation, b.automation);
    d("mute", a.mute, b.mute);
    d("solo", a.solo, b.solo);
    d("level", a.level, b.level);
    d("pan", a.pan, b.pan);
    d("midiCh", a.midiCh, b.midiCh);
    d("midiPort", a.midiPort, b.midiPort);
    d("midiAll", a.midiAll, b.midiAll);
    d("colour", a.colour, b.colour);
    d("lenFollows", a.lenFollows, b.lenFollows);
    d("len", a.len, b.len);
    d("flex", a.flex, b.flex);
    d("midiLastPad", a.midiLastPad, b.midiLastPad);
}

void members(Differ& d, Sequence const& a, Sequence const& b) {
    d("id", a.id, b.id);
    d("name", a.name, b.name);
    d("bars", a.bars, b.bars);
    d("num", a.num, b.num);
    d("den", a.den, b.den);
    d("tsig", a.tsig, b.tsig);
    d("bpm", a.bpm, b.bpm);
    d("loopStart", a.loopStart, b.loopStart);
    d("loopEnd", a.loopEnd, b.loopEnd);
    d("loop", a.loop, b.loop);
    d("tracks", a.tracks, b.tracks);
    d("tempo", a.tempo, b.tempo);
    d("seqAuto", a.seqAuto, b.seqAuto);
    d("loadIndex", a.loadIndex, b.loadIndex);
}

void members(Differ& d, SongStep const& a, SongStep const& b) {
    d("seq", a.seq, b.seq);
    d("rep", a.rep, b.rep);
}

void members(Differ& d, Song const& a, Song const& b) {
    d("name", a.name, b.name);
    d("ignoreTempo", a.ignoreTempo, b.ignoreTempo);
    d("steps", a.steps, b.steps);
    d("loop", a.loop, b.loop);
    d("loopFirst", a.loopFirst, b.loopFirst);
    d("loopLast", a.loopLast, b.loopLast);
}

void members(Differ& d, Stem const& a, Stem const& b) {
    d("name", a.name, b.name);
    d("tracks", a.tracks, b.tracks);
    d("returns", a.returns, b.returns);
}

void members(Differ& d, FxReturn const& a, FxReturn const& b) {
    d("fx", a.fx, b.fx);
    d("level", a.level, b.level);
    d("pan", a.pan, b.pan);
    d("mute", a.mute, b.mute);
    d("solo", a.solo, b.solo);
    d("outDest", a.outDest, b.outDest);
    d("outSub", a.outSub, b.outSub);
    d("outBits", a.outBits, b.outBits);
    d("name", a.name, b.name);
}

void members(Differ& d, MixChannel const& a, MixChannel const& b) {
    d("level", a.level, b.level);
    d("pan", a.pan, b.pan);
    d("fx", a.fx, b.fx);
    d("sends", a.sends, b.sends);
    d("outDest", a.outDest, b.outDest);
    d("outSub", a.outSub, b.outSub);
    d("outBits", a.outBits, b.outBits);
}

void members(Differ& d, MixBus const& a, MixBus const& b) {
    d("level", a.level, b.level);
    d("pan", a.pan, b.pan);
    d("fx", a.fx, b.fx);
    d("outSub", a.outSub, b.outSub);
    d("outBits", a.outBits, b.outBits);
    d("mute", a.mute, b.mute);
    d("solo", a.solo, b.solo);
    d("name", a.name, b.name);
}

void members(Differ& d, MixOut const& a, MixOut const& b) {
    d("level", a.level, b.level);
    d("pan", a.pan, b.pan);
    d("fx", a.fx, b.fx);
}

void members(Differ& d, MainComp const& a, MainComp const& b) {
    d("attack", a.attack, b.attack);
    d("release", a.release, b.release);
    d("amount", a.amount, b.amount);
    d("inBoost", a.inBoost, b.inBoost);
    d("color", a.color, b.color);
    d("bypass", a.bypass, b.bypass);
}

void members(Differ& d, QLinkSlot const& a, QLinkSlot const& b) {
    d("t", a.t, b.t);
    d("on", a.on, b.on);
    d("pad", a.pad, b.pad);
    d("trk", a.trk, b.trk);
    d("idx", a.idx, b.idx);
    d("fx", a.fx, b.fx);
    d("set", a.set, b.set);
    d("lo", a.lo, b.lo);
    d("hi", a.hi, b.hi);
}

void members(Differ& d, PadPerformSettings const& a, PadPerformSettings const& b) {
    d("type", a.type, b.type);
    d("scale", a.scale, b.scale);
    d("root", a.root, b.root);
    d("octave", a.octave, b.octave);
    d("scaleChord", a.scaleChord, b.scaleChord);
    d("chromaticChord", a.chromaticChord, b.chromaticChord);
    d("customMask", a.customMask, b.customMask);
    d("customInversion", a.customInversion, b.customInversion);
    d("progressionName", a.progressionName, b.progressionName);
    d("banks", a.banks, b.banks);
    d("order", a.order, b.order);
    d("rollVelocity", a.rollVelocity, b.rollVelocity);
    d("roll", a.roll, b.roll);
    d("rollRandom", a.rollRandom, b.rollRandom);
    d("velocityRandom", a.velocityRandom, b.velocityRandom);
    d("aftertouch", a.aftertouch, b.aftertouch);
}

// The root of sameProject. Samples are walked before programs and programs before sequences, so a
// difference in an earlier group hides those in later ones until it is resolved. lastId stands at
// the end and is reported only when all the other listed members match.
void members(Differ& d, Project const& a, Project const& b) {
    d("name", a.name, b.name);
    d("bpm", a.bpm, b.bpm);
    d("bpmIsMaster", a.bpmIsMaster, b.bpmIsMaster);
    d("timeSig", a.timeSig, b.timeSig);
    d("swing", a.swing, b.swing);
    d("tcSwing", a.tcSwing, b.tcSwing);
    d("tcStrength", a.tcStrength, b.tcStrength);
    d("tcShift", a.tcShift, b.tcShift);
    d("flexTarget", a.flexTarget, b.flexTarget);
    d("padPerform", a.padPerform, b.padPerform);
    d("qlinks", a.qlinks, b.qlinks);
    d("qlinksSetUp", a.qlinksSetUp, b.qlinksSetUp);
    d("qlinkBanksOn", a.qlinkBanksOn, b.qlinkBanksOn);
    d("samples", a.samples, b.samples);
    d("programs", a.programs, b.programs);
    d("sequences", a.sequences, b.sequences);
    d("songs", a.songs, b.songs);
    d("stems", a.stems, b.stems);
    d("xpjSource", a.xpjSource, b.xpjSource);
    d("returns", a.returns, b.returns);
    d("mainFx", a.mainFx, b.mainFx);
    d("channels", a.channels, b.channels);
    d("buses", a.buses, b.buses);
    d("mainLevel", a.mainLevel, b.mainLevel);
    d("mainPan", a.mainPan, b.mainPan);
    d("usbOuts", a.usbOuts, b.usbOuts);
    d("mainComp", a.mainComp, b.mainComp);
    d("lastId", a.lastId, b.lastId);
}

// Chooses the comparison by type at compile time. The order matters for the first two branches:
// floats are arithmetic too, and in the second branch != would treat -0 and 0 as equal.
template <class T>
void Differ::visit(T const& a, T const& b) {
    // NaNs are counted before the bytes are compared, since a matching pair passes the walk but
    // still makes the enclosing record's == false.
    if constexpr (std::is_floating_point_v<T>) {
        // Bit for bit: -0 differs from 0, and a NaN equals the same NaN.
        if (std::isnan(a) || std::isnan(b))
            ++nans_;
        if (std::memcmp(&a, &b, sizeof(T)) != 0)
            fail(a, b);
    } else if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>) {
        if (a != b)
            fail(a, b);
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (a != b)
            fail(a, b);
    } else if constexpr (std::is_same_v<T, SharedText>) {
        // Compares the text rather than the handles, so two separately stored copies of the same
        // text match, and the message can show the text itself.
        if (a.str() != b.str())
            fail(a.str(), b.str());
    } else if constexpr (IsPair<T>::value) {
        (*this)("first", a.first, b.first);
        (*this)("second", a.second, b.second);
    } else if constexpr (IsVector<T>::value || IsDeque<T>::value || IsArray<T>::value || IsSharedList<T>::value) {
        // Sizes are settled before any element is read, which keeps the indexing below in range on
        // both sides. The extra step makes lists of 3 and 4 tracks read "tracks.size: 3 vs 4".
        if (a.size() != b.size()) {
            path_.push_back({"size", 0});
            fail(a.size(), b.size());
            path_.pop_back();
            return;
        }
        // The failure test ends the loop at the first differing element; at would ignore the rest
        // anyway, but a long list need not be run through.
        for (std::size_t i = 0; i < a.size() && !failed(); ++i) {
            // Indexing a vector<bool> may give a proxy object instead of a bool. The casts let at
            // deduce plain bool, which visit can compare and print.
            if constexpr (std::is_same_v<T, std::vector<bool>>)
                at(i, static_cast<bool>(a[i]), static_cast<bool>(b[i]));
            else
                at(i, a[i], b[i]);
        }
    } else {
        // Everything else is taken for a record, and a type with no fitting members overload fails
        // to compile here.
        record(a, b);
    }
}

// Starts at record rather than at a named step, so paths begin with the root's own member names
// and the root's == is checked as well.
template <class T>
::testing::AssertionResult compare(T const& a, T const& b) {
    Differ d;
    d.record(a, b);
    if (d.failed())
        return ::testing::AssertionFailure() << d.message();
    return ::testing::AssertionSuccess();
}

}  // namespace

::testing::AssertionResult sameProject(Project const& a, Project const& b) { return compare(a, b); }
::testing::AssertionResult sameSequence(Sequence const& a, Sequence const& b) { return compare(a, b); }
::testing::AssertionResult sameProgram(Program const& a, Program const& b) { return compare(a, b); }

::testing::AssertionResult samePoolEntries(AudioPool const& a, AudioPool const& b) {
    // Counts the entries outside the reserved ids, so pools that differ just in temporary audio
    // have equal counts.
    auto countOf = [](AudioPool const& p) {
        std::size_t n = 0;
        for (auto const& [id, audio] : p.map())
            n += isReservedAudioId(id) ? 0 : 1;
        return n;
    };
    for (auto const& [id, audio] : a.map()) {
        if (isReservedAudioId(id))
            continue;
        // Compares the handles, not the sample data. A null result from share is reported as
        // missing, any other mismatch as different audio.
        auto const other = b.share(id);
        if (other != audio)
            return ::testing::AssertionFailure() << "pool entry " << id << (other ? " holds other audio" : " is missing");
    }
    // The loop has shown that b holds every counted entry of a, so unequal counts mean b has extra
    // ones. With ids 1 and 2 in a and 1, 2 and 7 in b, the loop passes and this reports 2 vs 3.
    if (countOf(a) != countOf(b))
        return ::testing::AssertionFailure() << "pool sizes " << countOf(a) << " vs " << countOf(b);
    return ::testing::AssertionSuccess();
}

}  // namespace orvl::test

/*
 * Writes a project as a JSON document and reads one back, handing samples, programs, sequences and
 * mixer parts to their own converters. All output forms pass through writeProject and differ in
 * the treatment of non-finite numbers and in whether the writer is named. All reading passes
 * through readDocument, which builds a separate project and moves it into the target only once the
 * whole text has proved sound. Within readProject the order matters, because later steps use
 * programs, sequences and Q-Link settings read earlier.
 */
#include "files/ProjectJson.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "files/PadPerformJson.h"
#include "files/ProjectJsonFx.h"
#include "files/ProjectJsonLimits.h"
#include "files/ProjectJsonMixer.h"
#include "files/ProjectJsonPrograms.h"
#include "files/ProjectJsonRead.h"
#include "files/ProjectJsonSamples.h"
#include "files/ProjectJsonSequences.h"
#include "files/ProjectJsonText.h"
#include "files/QLinkJson.h"
#include "plugins/NewProject.h"

namespace orvl {

using namespace jsonread;

namespace {

// A slot still in its default state is left out. Because each record carries its slot index "i",
// gaps do not shift the songs after them.
bool songIsWritten(Song const& s) {
    return !s.steps.empty() || s.name != "(unnamed)" || s.ignoreTempo || s.loop;
}

void writeSongs(JsonText& w, std::vector<Song> const& songs) {
    w.beginArray();
    for (std::size_t i = 0; i < songs.size(); ++i) {
        Song const& s = songs[i];
        if (!songIsWritten(s))
            continue;
        w.beginObject().member("i", i).member("ignoreTempo", s.ignoreTempo);
        // The loop keys appear only when one differs from false, 0 and -1, which are also the
        // values the reader assumes when they are missing.
        if (s.loop || s.loopFirst != 0 || s.loopLast != -1)
            w.member("loop", s.loop).member("loopFirst", s.loopFirst).member("loopLast", s.loopLast);
        w.member("name", s.name).key("steps").beginArray();
        for (SongStep const& step : s.steps)
            w.beginObject().member("rep", step.rep).member("seq", step.seq).endObject();
        w.endArray().endObject();
    }
    w.endArray();
}

void writeStems(JsonText& w, std::vector<Stem> const& stems) {
    w.beginArray();
    for (Stem const& s : stems) {
        w.beginObject().member("name", s.name);
        if (!s.returns.empty())
            w.key("returns").array(s.returns);
        w.key("tracks").array(s.tracks).endObject();
    }
    w.endArray();
}

template <class List, class F>
void writeList(JsonText& w, List const& list, F&& write) {
    w.beginArray();
    for (auto const& item : list)
        write(w, item);
    w.endArray();
}

void writeProject(JsonText& w, Project const& p, bool withWriter) {
    // Keys are written in alphabetical order, the same order nlohmann::json gives its sorted
    // objects. A new key belongs at its sorted place.
    w.beginObject().member("bpm", p.bpm).member("bpmIsMaster", p.bpmIsMaster).key("buses");
    writeBuses(w, p.buses);
    w.key("channels");
    writeChannels(w, p.channels);
    w.member("den", p.timeSig.den).member("flexTarget", p.flexTarget).key("mainComp");
    writeMainComp(w, p.mainComp);
    w.key("mainFx");
    writeFxChain(w, p.mainFx);
    w.member("mainLevel", p.mainLevel).member("mainPan", p.mainPan).member("name", p.name);
    w.member("num", p.timeSig.num).key("padPerform").json(ppToJson(p.padPerform, nlohmann::json::object()));
    w.key("programs");
    writeList(w, p.programs, writeProgram);
    // Keeps bits 1 to 9 and sets bit 0, so the first bank is always on: 0x404 is written as 5. The
    // reader applies the same rule.
    w.member("qlinkBanksOn", (p.qlinkBanksOn & 0x3FEu) | 1u).key("qlinks");
    writeQLinks(w, p.qlinks);
    w.key("returns");
    writeReturns(w, p.returns);
    w.key("samples");
    writeList(w, p.samples, writeSample);
    w.member("schema", 1).key("sequences");
    writeList(w, p.sequences, writeSequence);
    w.key("songs");
    writeSongs(w, p.songs);
    w.key("stems");
    writeStems(w, p.stems);
    w.member("swing", p.swing).member("tcShift", p.tcShift).member("tcStrength", p.tcStrength);
    w.member("tcSwing", p.tcSwing).member("trackMidi", true).key("usbOuts");
    writeUsbOuts(w, p.usbOuts);
    if (withWriter)
        w.member("writer", kDocumentWriter);
    w.endObject();
}

void appendStep(Json const& o, Song& song) {
    song.steps.push_back({getU32(o, "seq", 0), get<std::uint16_t>(o, "rep", 1)});
}

// Bar lengths divide by the denominator; a numerator of 0 means no bar. The
// denominator's repair covers every number, the numerator's only 0.
TimeSignature readTimeSignature(Json const& root) {
    // The denominator is first held to 0..255 so that it fits its type, then repaired: 0 becomes 4
    // and 200 becomes 64. Values such as 3 pass through.
    TimeSignature sig{get<std::uint8_t>(root, "num", 4), getClamped<std::uint8_t>(root, "den", 4, 0, 255)};
    if (sig.num == 0)
        sig.num = 4;
    if (sig.den == 0)
        sig.den = 4;
    else if (sig.den > 64)
        sig.den = 64;
    return sig;
}

void readSongs(Json const& root, Project& p) {
    forEachIn(root, "songs", [&](Json const& o) {
        // A missing index gives -1 and is skipped as well, since a record without one belongs to
        // no slot.
        int const i = getIntSaturated(o, "i", -1);  // an index outside the slots is skipped
        if (i < 0 || static_cast<std::size_t>(i) >= p.songs.size())
            return;
        Song& song = p.songs[static_cast<std::size_t>(i)];
        song.name = getString(o, "name", "(unnamed)");
        song.ignoreTempo = getBool(o, "ignoreTempo", false);
        song.loop = getBool(o, "loop", false);
        // Step positions; negative ones would index before the steps.
        song.loopFirst = std::max(getIntSaturated(o, "loopFirst", 0), 0);
        // -1 is kept as a legal value, being the default; anything lower is raised to it.
        song.loopLast = std::max(getIntSaturated(o, "loopLast", -1), -1);
        forEachIn(o, "steps", [&](Json const& step) { appendStep(step, song); });
    });
}

void readStems(Json const& root, Project& p) {
    forEachIn(root, "stems", [&](Json const& o) {
        Stem stem;
        stem.name = getString(o, "name", "Stem");
        forEachIn(o, "tracks", [&](Json const& t) {
            // Track numbers name mixer channels.
            if (t.isInteger()) {
                auto const n = number<std::int64_t>(t, -1);
                // Numbers outside the range are dropped, not clamped, so a damaged entry cannot
                // pull another channel into the stem.
                if (n >= 0 && n < doclimits::kChannels)
                    stem.tracks.push_back(static_cast<std::int32_t>(n));
            }
        });
        forEachIn(o, "returns", [&](Json const& r) {
            if (r.isInteger()) {
                auto const n = number<std::int64_t>(r, -1);
                if (n >= 0 && n <= 3)
                    stem.returns.push_back(static_cast<std::int32_t>(n));
            }
        });
        p.stems.push_back(std::move(stem));
    });
}

// Tracks of documents older than per-track MIDI settings play through their MIDI program's port and channel.
void takeMidiFromPrograms(Project& p) {
    for (Sequence& s : p.sequences) {
        for (Track& t : s.tracks) {
            Program const* program = p.findProgram(t.program);
            // A track whose program is missing or of another type keeps the MIDI settings it was
            // read with.
            if (program && program->type == ProgramType::Midi) {
                t.midiPort = program->port;
                t.midiCh = program->channel;
            }
        }
    }
}

Project readProject(Json const& root) {
    // Starts from a new project, so parts the document lacks have usable defaults and the song
    // slots exist before readSongs fills them.
    Project p = newProject();
    // Collects the highest id among samples, programs and sequences for the check at the end.
    std::uint32_t maxId = 0;
    p.bpmIsMaster = getBool(root, "bpmIsMaster", false);
    p.bpm = getDouble(root, "bpm", 120.0);
    p.name = getString(root, "name", "Project");
    p.swing = getFloat(root, "swing", 0.0f);
    p.tcSwing = std::clamp(getFloat(root, "tcSwing", 0.0f), 0.0f, 1.0f);
    p.tcStrength = std::clamp(getFloat(root, "tcStrength", 1.0f), 0.0f, 1.0f);
    p.tcShift = std::clamp(getIntSaturated(root, "tcShift", 0), -11, 11);
    p.flexTarget = getIntSaturated(root, "flexTarget", 0) > 0 ? 1 : 0;

    if (Json const* q = find(root, "qlinks"); q && q->isArray()) {
        qlinksFromJson(*q, p.qlinks);
        p.qlinksSetUp = true;
    }
    if (Json const* banks = find(root, "qlinkBanksOn"); banks && banks->isInteger()) {
        // A negative number is taken by its bits, so -1 turns on all ten banks (1023). A value of
        // 6 gives 3 * 2 + 1 = 7, since bit 0 is always set.
        std::uint64_t const bits = banks->isUnsigned()
                                       ? banks->unsignedValue()
                                       : static_cast<std::uint64_t>(banks->intValue());
        p.qlinkBanksOn = static_cast<std::uint16_t>(((bits >> 1) & 0x1FF) * 2 + 1);
    } else {
        // Derives the banks from the Q-Links, which is why those have to be read first.
        p.qlinkBanksOn = qlinkBanksInUse(p.qlinks);
    }
    if (Json const* pp = find(root, "padPerform"))
        p.padPerform = ppFromJson(*pp);
    p.timeSig = readTimeSignature(root);

    forEachIn(root, "samples", [&](Json const& o) {
        Sample& s = p.samples.emplace_back(sampleFromJson(o));
        maxId = std::max(maxId, s.id);
    });
    // Too many programs fail the load before any of them is converted. Too many sequences are
    // treated differently: the walk below stops at the limit and the surplus is ignored.
    if (Json const* list = find(root, "programs"); list && list->isArray() &&
                                                     list->size() > static_cast<std::size_t>(doclimits::kPrograms))
        throw std::runtime_error("more than " + std::to_string(doclimits::kPrograms) + " programs");
    forEachIn(root, "programs", [&](Json const& o) {
        Program& program = p.programs.emplace_back(programFromJson(o));
        maxId = std::max(maxId, program.id);
        return true;
    });
    forEachIn(root, "sequences", [&](Json const& o) {
        // Returning false ends the walk early. The unread remainder still gets its syntax checked
        // by readDocument.
        if (p.sequences.size() >= static_cast<std::size_t>(doclimits::kSequences))
            return false;
        Sequence s = sequenceFromJson(o);
        // Taken before the push, so it equals the sequence's position in the list.
        s.loadIndex = static_cast<std::int32_t>(p.sequences.size());
        maxId = std::max(maxId, s.id);
        p.sequences.push_back(std::move(s));
        return true;
    });
    readSongs(root, p);
    // Needs programs and sequences in place. The writer always sets "trackMidi", so documents
    // written here keep their per-track settings.
    if (!getBool(root, "trackMidi", false))
        takeMidiFromPrograms(p);
    readStems(root, p);
    // Steps in a top-level "song" list are appended to the first slot, after whatever "songs" put
    // there.
    forEachIn(root, "song", [&](Json const& o) { appendStep(o, p.songs.front()); });
    mixerFromJson(root, p);

    // Tested before lastId is raised, so an oversized id never enters the project's id counter.
    if (maxId > kMaxDocumentId)
        throw std::runtime_error("an id out of range");
    p.lastId = std::max(p.lastId, maxId);
    return p;
}

}  // namespace

std::string dumpCompact(nlohmann::json const& value) {
    // An indent of -1 gives a single line, and the replace handler writes invalid UTF-8 as
    // replacement characters instead of throwing.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

nlohmann::json projectToJson(Project const& p) {
    return jsonOf([&](JsonText& w) { writeProject(w, p, false); });
}

std::string projectText(Project const& p, bool compare) {
    std::string text;
    JsonText w(text, compare ? JsonText::NonFinite::Null : JsonText::NonFinite::Zero);
    writeProject(w, p, !compare);
    return text;
}

void zeroNonFinite(nlohmann::json& value) {
    // An explicit stack instead of recursion, so deep nesting does not use up the call stack. Only
    // number leaves are overwritten, so the pointers to other values stay valid.
    std::vector<nlohmann::json*> stack{&value};
    while (!stack.empty()) {
        nlohmann::json* v = stack.back();
        stack.pop_back();
        if (v->is_number_float()) {
            if (!std::isfinite(v->get_ref<nlohmann::json::number_float_t&>()))
                *v = 0.0;
        } else if (v->is_structured()) {
            for (nlohmann::json& child : *v)
                stack.push_back(&child);
        }
    }
}

// Goes through the text and back, so the result holds the values a reader of the saved document
// would get, with non-finite numbers already zeroed.
nlohmann::json projectDocument(Project const& p) { return nlohmann::json::parse(projectToJsonText(p)); }

std::string projectToJsonText(Project const& p) { return projectText(p, false); }

// Produces the same document as projectToJsonText, but hands the writer a spill callback for the
// output buffer.
void writeProjectJsonText(Project const& p, std::string& out, std::function<void(std::string&)> spill) {
    JsonText w(out, JsonText::NonFinite::Zero);
    w.spillTo(std::move(spill));
    writeProject(w, p, true);
}

namespace {

// The long lists, parsed one record at a time.
constexpr char const* kRecordLists[] = {"samples", "programs", "sequences"};

// Reads a parsed document; afterwards every record list a walk stopped early
// in (or never walked) is checked whole, so damaged text anywhere is a
// parse error whatever the reading found first.
void readDocument(Json const& root, Project& target) {
    auto checkRest = [&] {
        if (!root.isObject())
            return;
        // Deferred members are record lists whose contents are parsed on demand, so a syntax error
        // in them shows only when they are walked or validated.
        for (Json const& m : root)
            if (m.deferred() && !m.walked())
                JsonDoc::validate(m);
    };
    // Filled separately, so an exception at any point leaves `target` as it was.
    Project read;
    try {
        read = readProject(root);
    } catch (JsonSyntaxError const&) {
        throw;
    } catch (...) {
        // If the unread lists hold a syntax error, validation throws it here and it takes the
        // place of the first exception. Otherwise the original one goes on.
        checkRest();
        throw;
    }
    // Has to come before the move: damage in a list that was not fully walked must still fail the
    // load.
    checkRest();
    target = std::move(read);
}

}  // namespace

void projectFromJson(nlohmann::json const& root, Project& target) {
    JsonDoc doc;
    readDocument(doc.adopt(root), target);
}

bool projectFromJsonRange(char const* first, char const* last, Project& target, std::string* error,
                          bool* mainCompGiven) {
    std::string_view const text(first, static_cast<std::size_t>(last - first));
    try {
        // `root` is a reference obtained from `doc`, and lists are parsed while being read, so
        // both `doc` and the caller's text must stay alive until readDocument is done.
        JsonDoc doc;
        Json const& root = doc.parseProject(text, kRecordLists);
        readDocument(root, target);
        // Set only on success; after a failure the caller's flag keeps its earlier value.
        if (mainCompGiven)
            *mainCompGiven = root.isObject() && root.member("mainComp");
    } catch (JsonSyntaxError const& e) {
        // Syntax errors have their own handler ahead of the general one, so broken text is
        // reported as "json: " and well-formed text with bad contents as damaged data.
        if (error)
            *error = std::string("json: ") + e.what();
        return false;
    } catch (std::exception const& e) {
        if (error)
            *error = std::string("damaged project data: ") + e.what();
        return false;
    }
    return true;
}

bool projectFromJsonText(std::string const& text, Project& target, std::string* error) {
    return projectFromJsonRange(text.data(), text.data() + text.size(), target, error);
}

}  // namespace orvl

/*
 * Turns the mixer's selection state into strips, and strips into pointers to the project's
 * settings. A page and column become a Strip in stripAt, partsOf resolves that Strip, and the
 * small accessors each hand out one piece of the result, null where the strip lacks it. Routes are
 * stepped by mapping them to a position in a list and back. The focused effect's parameters are
 * reached from the fitted row through focusedSlot and the catalogue. Strips are resolved afresh on
 * each call, so the caller must first point project, program and sequence at live objects.
 */
#include "screens/mixer/MixerNav.h"

#include <algorithm>
#include <cctype>

#include "model/Project.h"
#include "plugins/FxCatalog.h"
#include "screens/PadParams.h"
#include "screens/mixer/FxSlotNav.h"

namespace orvl {

namespace {

constexpr int kReturns = 4;
constexpr int kBuses = 8;
constexpr int kBusList = 8;  // the buses ahead of the outputs in a pad's, track's or return's list

// Decides which programs get a strip on page 1. count and stripAt both filter with it; if they
// differed, columns would no longer match strips.
bool inMixerList(Program const& p) {
    return p.type == ProgramType::Drum || p.type == ProgramType::Keygroup || p.type == ProgramType::Plugin;
}

// Byte-wise, with the C library's lower-casing, only at equal length.
bool sameName(std::string const& a, std::string const& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

char const* MixerNav::pageTitle(int p) {
    // Indexed by `page`, so the order must follow the cases of count and stripAt. The fourth title
    // heads the page that holds the returns as well as the buses.
    static char const* const kTitles[kPages] = {"PADS", "PROGRAMS", "TRACKS", "BUSES", "OUTPUTS"};
    return p >= 0 && p < kPages ? kTitles[p] : "";
}

std::string MixerNav::rowLabel(Row r) {
    switch (r.kind) {
        case Row::Pan: return "PAN";
        case Row::Comp: return "COMP";
        case Row::Fx: return "FX " + std::to_string(r.index + 1);
        case Row::Send: return "SEND " + std::to_string(r.index + 1);
        case Row::Out: return "OUT";
        case Row::Name: return "NAME";
        default: return {};
    }
}

// Switches on `page` as stored, so a number past the last page gives no strips. Pages 3 and 4
// report their fixed 12 and 9 strips even without a project; the accessors then return null for
// them.
int MixerNav::count() const {
    switch (page) {
        case 0:
            if (!program)
                return 0;
            if (program->type == ProgramType::Drum)
                return Program::kPads;
            if (program->type == ProgramType::Keygroup)
                return static_cast<int>(program->keygroups.size());
            return 0;
        case 1:
            return project ? static_cast<int>(std::count_if(project->programs.begin(), project->programs.end(),
                                                            [](Program const& p) { return inMixerList(p); }))
                           : 0;
        // At most 128 strips are shown, however many tracks the sequence holds.
        case 2: return sequence ? std::min<int>(static_cast<int>(sequence->tracks.size()), 128) : 0;
        case 3: return kReturns + kBuses;
        case 4: return 1 + kBuses;
        default: return 0;
    }
}

MixerNav::Strip MixerNav::stripAt(int p, int col) const {
    switch (p) {
        case 0: return {Strip::Pad, col};
        case 1: {
            // A program strip carries its index in project->programs, not its column. `seen`
            // advances only for listed programs: if programs 0 and 2 are listed and 1 is not,
            // column 1 gives index 2. A column past the last listed program gives index -1.
            int seen = 0;
            if (project)
                for (std::size_t i = 0; i < project->programs.size(); ++i)
                    if (inMixerList(project->programs[i]) && seen++ == col)
                        return {Strip::Program, static_cast<std::int32_t>(i)};
            return {Strip::Program, -1};
        }
        case 2: return {Strip::Track, col};
        // The four returns come first, so column 5 is bus index 1.
        case 3: return col < kReturns ? Strip{Strip::Return, col} : Strip{Strip::Bus, col - kReturns};
        default: return col < 1 ? Strip{Strip::Main, 0} : Strip{Strip::OutPair, col - 1};
    }
}

// Clamps on reading and leaves the stored column alone, so a selection beyond a list that has
// shrunk comes back when the list grows again. An empty page reads as column 0, which is why
// callers test count as well.
int MixerNav::selColumn() const {
    int const n = count();
    // The page is capped here because it indexes the per-page arrays.
    int const p = std::min<int>(page, kPages - 1);
    return n <= 0 ? 0 : std::clamp(column[p], 0, n - 1);
}

MixerNav::Strip MixerNav::selStrip() const { return stripAt(page, selColumn()); }

int MixerNav::firstShown(int visible) {
    int const p = std::min<int>(page, kPages - 1);
    // Scrolls no further than needed to keep the selected strip in view, and stores the result for
    // the page. With 8 strips visible, a first strip of 0 and column 9 selected, the view moves to
    // 9 - 8 + 1 = 2 and shows columns 2 to 9.
    int f = std::clamp(first[p], 0, std::max(count() - visible, 0));
    int const s = selColumn();
    if (s < f)
        f = s;
    else if (s >= f + visible)
        f = s - visible + 1;
    first[p] = f;
    return f;
}

// The order of the rows is the order in which the screen steps through them. The FX and send
// counts here must agree with the slots and sends that partsOf reaches, since a row's index is
// used directly as the slot or send number.
std::vector<MixerNav::Row> MixerNav::rowsOf(Strip s) const {
    std::vector<Row> rows;
    auto add = [&](std::int32_t kind, int n) {
        for (int i = 0; i < n; ++i)
            rows.push_back({kind, i});
    };
    switch (s.kind) {
        case Strip::Pad:
        case Strip::Track: add(Row::Pan, 1), add(Row::Fx, 4), add(Row::Send, 4), add(Row::Out, 1); break;
        case Strip::Return: add(Row::Name, 1), add(Row::Pan, 1), add(Row::Fx, 2), add(Row::Out, 1); break;
        case Strip::Bus: add(Row::Name, 1), add(Row::Pan, 1), add(Row::Fx, 4), add(Row::Out, 1); break;
        case Strip::Main: add(Row::Pan, 1), add(Row::Fx, 4), add(Row::Comp, 1); break;
        case Strip::OutPair: add(Row::Pan, 1), add(Row::Fx, 4); break;
        case Strip::Program: add(Row::Pan, 1), add(Row::Fx, 4), add(Row::Send, 4); break;
        default: break;
    }
    return rows;
}

// Keeps the focused row if the strip has it, else takes the last row of the same kind, else PAN.
// From FX 4 on a bus to a return, which has two slots, the focus lands on FX 2; from SEND 3 on a
// track to a bus it lands on PAN.
MixerNav::Row MixerNav::fittedRow() const {
    // Without strips the row is left as it is, so the focus survives a visit to an empty page.
    if (count() == 0)
        return row;
    std::vector<Row> const rows = rowsOf(selStrip());
    if (rows.empty() || std::find(rows.begin(), rows.end(), row) != rows.end())
        return row;
    Row r = rows.front();
    for (Row const& x : rows)
        if (x.kind == Row::Pan)
            r = x;
    for (Row const& x : rows)
        if (x.kind == row.kind)
            r = x;
    return r;
}

void MixerNav::fitRow() { row = fittedRow(); }

// Drum pads and keygroups share the Pad type, so one lookup serves both. Other program types have
// no pads and give null.
Pad* MixerNav::padAt(Program* prog, int index) const {
    if (!prog || index < 0)
        return nullptr;
    if (prog->type == ProgramType::Drum)
        return index < Program::kPads ? &prog->pads[static_cast<std::size_t>(index)] : nullptr;
    if (prog->type == ProgramType::Keygroup)
        return index < static_cast<int>(prog->keygroups.size()) ? &prog->keygroups[static_cast<std::size_t>(index)]
                                                                 : nullptr;
    return nullptr;
}

namespace {

// Everything a strip's controls may reach; null fields are absent.
struct Parts {
    float* level = nullptr;
    float* pan = nullptr;
    bool* mute = nullptr;
    bool* solo = nullptr;
    FxSlot* fx = nullptr;  // the first of `slots`
    int slots = 0;
    float* sends = nullptr;
    std::uint8_t* dest = nullptr;  // null for a bus, whose destination is always an output
    std::uint8_t* sub = nullptr;
    std::uint8_t* bits = nullptr;
};

// Works for any strip type with `level`, `pan` and an `fx` container of these names. The slot
// count comes from the container itself, and that count is the bound fx() checks against.
template <class T>
void fill(Parts& p, T& r) {
    p.level = &r.level;
    p.pan = &r.pan;
    p.fx = r.fx.data();
    p.slots = static_cast<int>(r.fx.size());
}

}  // namespace

// Resolves a strip into pointers into the project; every accessor goes through it.
static Parts partsOf(MixerNav const& nav, MixerNav::Strip s) {
    // Every field starts out null or zero, so a missing project or an index out of range simply
    // yields a strip with nothing to reach.
    Parts p;
    Project* pr = nav.project;
    if (!pr)
        return p;
    int const i = s.index;
    switch (s.kind) {
        case MixerNav::Strip::Pad:
            if (Pad* pad = nav.padAt(nav.program, i)) {
                fill(p, *pad);
                p.mute = &pad->mute, p.solo = &pad->solo, p.sends = pad->sends.data();
                p.dest = &pad->outDest, p.sub = &pad->outSub, p.bits = &pad->outBits;
            }
            break;
        case MixerNav::Strip::Track:
            if (i >= 0 && i < static_cast<int>(pr->channels.size())) {
                MixChannel& c = pr->channels[static_cast<std::size_t>(i)];
                fill(p, c);
                p.sends = c.sends.data();
                p.dest = &c.outDest, p.sub = &c.outSub, p.bits = &c.outBits;
                // A track's level, pan, effects, sends and route live in the project's channel of
                // the same index, but its mute and solo belong to the sequence's track. Without a
                // sequence the flags are null while the rest still works.
                if (nav.sequence && i < static_cast<int>(nav.sequence->tracks.size())) {
                    Track& t = nav.sequence->tracks[static_cast<std::size_t>(i)];
                    p.mute = &t.mute, p.solo = &t.solo;
                }
            }
            break;
        case MixerNav::Strip::Return:
            if (i >= 0 && i < kReturns) {
                FxReturn& r = pr->returns[static_cast<std::size_t>(i)];
                fill(p, r);
                p.mute = &r.mute, p.solo = &r.solo;
                p.dest = &r.outDest, p.sub = &r.outSub, p.bits = &r.outBits;
            }
            break;
        case MixerNav::Strip::Bus:
            if (i >= 0 && i < kBuses) {
                MixBus& b = pr->buses[static_cast<std::size_t>(i)];
                fill(p, b);
                p.mute = &b.mute, p.solo = &b.solo;
                p.sub = &b.outSub, p.bits = &b.outBits;
            }
            break;
        case MixerNav::Strip::Main:
            // Set by hand because the main output's settings are separate project members rather
            // than one object that fill could take.
            p.level = &pr->mainLevel, p.pan = &pr->mainPan;
            p.fx = pr->mainFx.data(), p.slots = static_cast<int>(pr->mainFx.size());
            break;
        case MixerNav::Strip::OutPair:
            if (i >= 0 && i < static_cast<int>(pr->usbOuts.size()))
                fill(p, pr->usbOuts[static_cast<std::size_t>(i)]);
            break;
        case MixerNav::Strip::Program:
            if (Program* prog = pr->programAt(i)) {
                fill(p, *prog);
                p.mute = &prog->mute, p.solo = &prog->solo, p.sends = prog->sends.data();
            }
            break;
        default: break;
    }
    return p;
}

FxSlot* MixerNav::fx(Strip s, int slot) const {
    Parts const p = partsOf(*this, s);
    // An unresolved strip has zero slots, so the range test also keeps the null `fx` pointer from
    // being offset.
    return slot >= 0 && slot < p.slots ? p.fx + slot : nullptr;
}

bool* MixerNav::flag(Strip s, bool solo) const {
    Parts const p = partsOf(*this, s);
    return solo ? p.solo : p.mute;
}

// Judges by kind and program type only. flag still returns pointers for a keygroup's pads, so a
// caller must ask here first, and must test flag's pointer too because the strip itself may not
// resolve.
bool MixerNav::canMute(Strip s) const {
    if (s.kind == Strip::Main || s.kind == Strip::OutPair)
        return false;
    if (s.kind == Strip::Pad)
        return program && program->type == ProgramType::Drum;
    return true;
}

float* MixerNav::levelOf(Strip s) const { return partsOf(*this, s).level; }
float* MixerNav::panOf(Strip s) const { return partsOf(*this, s).pan; }

float* MixerNav::sendOf(Strip s, int n) const {
    Parts const p = partsOf(*this, s);
    return p.sends && n >= 0 && n < 4 ? p.sends + n : nullptr;
}

bool MixerNav::routeOf(Strip s, std::uint8_t& dest, std::uint8_t& sub, std::uint8_t& bits) const {
    Parts const p = partsOf(*this, s);
    // partsOf sets `sub` and `bits` together, so testing one covers both. On false the caller's
    // three values are untouched.
    if (!p.sub)
        return false;
    // Destination 2 means an output, 1 a bus and 0 the pad's program; a bus strip has no stored
    // destination and reads as 2.
    dest = p.dest ? *p.dest : 2;
    sub = *p.sub;
    bits = *p.bits;
    return true;
}

std::string MixerNav::stripName(Strip s) const {
    int const i = s.index;
    switch (s.kind) {
        case Strip::Pad:
            if (program && program->type == ProgramType::Keygroup)
                return "KG " + std::to_string(i + 1);
            return padLabel(i);
        case Strip::Track:
            if (sequence && i >= 0 && i < static_cast<int>(sequence->tracks.size()) &&
                !sequence->tracks[static_cast<std::size_t>(i)].name.empty())
                return sequence->tracks[static_cast<std::size_t>(i)].name;
            return numberedName("Track", i + 1);
        case Strip::Return: return project ? project->returnName(i) : Project::defaultReturnName(i);
        case Strip::Bus:
            // An empty stored name stands for the default one, here as for tracks.
            if (project && i >= 0 && i < kBuses && !project->buses[static_cast<std::size_t>(i)].name.empty())
                return project->buses[static_cast<std::size_t>(i)].name;
            return Project::defaultBusName(i);
        case Strip::Main: return "Out 1/2";
        // Pair index 0 is output number 1, because number 0 belongs to Out 1/2. The 3 selects both
        // channels of the pair.
        case Strip::OutPair: return pm::route::outName(static_cast<std::uint8_t>(i + 1), 3, true);
        case Strip::Program:
            if (Program const* prog = project ? project->programAt(i) : nullptr)
                return prog->name;
            return {};
        default: return {};
    }
}

// Positions 0 to 2 are Out 1/2, Out 1 and Out 2, 3 to 10 the pairs, 11 to 26 the single channels.
// Pair 2 whole (sub 2, bits 3) is 4; its second channel (bits 2) is 2 * 2 + 9 + 1 = 14.
int MixerNav::outPos(std::uint8_t sub, std::uint8_t bits) {
    if (sub == 0)
        return bits == 1 ? 1 : bits == 2 ? 2 : 0;
    // A larger number is held to the last pair so that the position stays below kOutputs.
    int const s = std::min<int>(sub, 8);
    if (bits == 3)
        return s + 2;
    return 2 * s + 9 + (bits == 2 ? 1 : 0);
}

// The inverse of outPos; change the two together. Position 14 gives sub (14 - 11) / 2 + 1 = 2 and,
// being even, bits 2.
void MixerNav::outAt(int pos, std::uint8_t& sub, std::uint8_t& bits) {
    int const u = std::clamp(pos, 0, kOutputs - 1);
    if (u < 3) {
        sub = 0;
        bits = static_cast<std::uint8_t>(u == 0 ? 3 : u);
    } else if (u <= 10) {
        sub = static_cast<std::uint8_t>(u - 2);
        bits = 3;
    } else {
        sub = static_cast<std::uint8_t>((u - 11) / 2 + 1);
        bits = (u % 2 == 1) ? 1 : 2;
    }
}

int MixerNav::routeSteps(std::int32_t kind) {
    switch (kind) {
        case Strip::Pad: return 1 + kBusList + kOutputs;
        case Strip::Track:
        case Strip::Return: return kBusList + kOutputs;
        case Strip::Bus: return kOutputs;
        default: return 0;
    }
}

// Uses the same list layout that stepRoute decodes: for a pad its program, then eight buses, then
// the outputs. A pad sent to bus index 2 is at 1 + 2 = 3, and one sent to sub 1, bits 2 is at 1 +
// 8 + 12 = 21.
int MixerNav::routeIndex(Strip s) const {
    std::uint8_t dest = 0, sub = 0, bits = 3;
    if (routeSteps(s.kind) == 0 || !routeOf(s, dest, sub, bits))
        return -1;
    if (s.kind == Strip::Bus)
        return outPos(sub, bits);
    int const lead = s.kind == Strip::Pad ? 1 : 0;  // a pad's list starts at its program
    if (dest == 0)
        return s.kind == Strip::Pad ? 0 : kBusList;  // tracks and returns read Program as Out 1/2
    if (dest == 1)
        return lead + std::min<int>(sub, kBuses - 1);
    return lead + kBusList + outPos(sub, bits);
}

void MixerNav::stepRoute(Strip s, int dir) {
    int const at = routeIndex(s);
    if (at < 0 || dir == 0)
        return;
    // Moves one place whatever the size of `dir`, and stops at the ends instead of wrapping.
    int const to = std::clamp(at + (dir > 0 ? 1 : -1), 0, routeSteps(s.kind) - 1);
    Parts const p = partsOf(*this, s);
    std::uint8_t dest = 2, sub = 0, bits = 3;
    // `u` becomes the position without the pad's extra first entry. A track on the last bus (7)
    // stepped up reaches 8, which is past the buses, so outAt(0) makes it Out 1/2.
    int u = to;
    if (s.kind == Strip::Pad) {
        if (u == 0)
            dest = 0;
        --u;
    }
    if (dest != 0 && s.kind != Strip::Bus) {
        if (u < kBusList)
            dest = 1, sub = static_cast<std::uint8_t>(u);
        else
            outAt(u - kBusList, sub, bits);
    } else if (s.kind == Strip::Bus) {
        outAt(u, sub, bits);
    }
    // Only a bus lacks `dest`. The other two pointers are set here, because routeIndex gives a
    // position only after routeOf has found them.
    if (p.dest)
        *p.dest = dest;
    *p.sub = sub;
    *p.bits = bits;
}

FxSlot* MixerNav::focusedSlot() const {
    // Uses the fitted row rather than the stored one, so const callers get the right slot without
    // calling fitRow first.
    Row const r = fittedRow();
    if (count() == 0 || r.kind != Row::Fx)
        return nullptr;
    return fx(selStrip(), r.index);
}

FxPlugin const* MixerNav::focusedPlugin() const {
    FxSlot const* s = focusedSlot();
    // Null for an empty slot and also for an effect id the catalogue does not know.
    return s && !s->id.empty() ? FxCatalog::get().find(s->id) : nullptr;
}

void MixerNav::toggleBypass() {
    fitRow();
    FxSlot* s = focusedSlot();
    // An empty slot has nothing to bypass and is left unchanged.
    if (s && !s->id.empty())
        s->bypass = !s->bypass;
}

double MixerNav::fxValue(FxParam const& param) const {
    FxSlot const* s = focusedSlot();
    FxPlugin const* pl = focusedPlugin();
    // Falls back to the parameter's default when no known effect is focused.
    return s && pl ? pl->value(*s, param.id) : param.def;
}

// Strings the parameters of all the effect's pages into one list, skipping ids the effect does not
// define. Groups of three are cut from this list, so a group can span two of the effect's own
// pages.
std::vector<FxParam const*> MixerNav::knobParams() const {
    std::vector<FxParam const*> out;
    if (FxPlugin const* pl = focusedPlugin())
        for (FxPage const& pg : pl->pages)
            for (std::uint32_t id : pg.params)
                if (FxParam const* q = pl->param(id))
                    out.push_back(q);
    return out;
}

// Rounds up: 7 parameters make (7 + 2) / 3 = 3 groups, the last with one parameter.
int MixerNav::knobPages() const { return static_cast<int>((knobParams().size() + 2) / 3); }

FxParam const* MixerNav::knobParam(int knob) const {
    if (knob < 0 || knob > 2)
        return nullptr;
    std::vector<FxParam const*> const all = knobParams();
    int const pages = static_cast<int>((all.size() + 2) / 3);
    // The stored knob page may come from an effect with more parameters, so it is clamped here
    // without being changed.
    int const kp = pages == 0 ? 0 : std::clamp(knobPage, 0, pages - 1);
    std::size_t const at = static_cast<std::size_t>(3 * kp + knob);
    // With 7 parameters on the last group, knob 0 reads entry 6 and knobs 1 and 2 have none.
    return at < all.size() ? all[at] : nullptr;
}

bool MixerNav::knobRange(int knob, int& lo, int& hi) const {
    FxParam const* p = knobParam(knob);
    FxSlot const* s = focusedSlot();
    FxPlugin const* pl = focusedPlugin();
    if (!p || !s || !pl)
        return false;
    return fxKnobRange(*pl, *p, *s, fxValue(*p), lo, hi);
}

// Returns the message to show, or an empty string when the name may be used. Comparison ignores
// case through sameName.
std::string MixerNav::nameRefusal(Strip s, std::string const& name) const {
    if (!project)
        return {};
    // Only a return is checked against tracks, and against those of every sequence, not just the
    // current one. An unnamed track counts under its numbered name.
    if (s.kind == Strip::Return)
        for (Sequence const& seq : project->sequences)
            for (std::size_t t = 0; t < seq.tracks.size(); ++t) {
                std::string const& own = seq.tracks[t].name;
                if (sameName(name, own.empty() ? numberedName("Track", static_cast<int>(t) + 1) : own))
                    return "A track has that name.";
            }
    // The strip being renamed is skipped, so keeping its own name is not refused.
    for (int r = 0; r < kReturns; ++r)
        if (!(s.kind == Strip::Return && s.index == r) && sameName(name, project->returnName(r)))
            return "Name already in use.";
    for (int b = 0; b < kBuses; ++b) {
        std::string const& own = project->buses[static_cast<std::size_t>(b)].name;
        if (!(s.kind == Strip::Bus && s.index == b) && sameName(name, own.empty() ? Project::defaultBusName(b) : own))
            return "Name already in use.";
    }
    return {};
}

}  // namespace orvl

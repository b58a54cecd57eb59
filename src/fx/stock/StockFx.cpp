/*
 * Keeps one table that pairs stock effect names with own effect ids and the layout of their saved
 * states, and converts between those states and plain lists of values. A row comes from
 * byStockName or byId; read turns a state into values and slotFor puts these into an FxSlot, while
 * make builds a new state and patch overwrites the values inside an existing one. Slot states hold
 * floats at fixed offsets from byte 80; map states hold named entries, which parseMap has to
 * locate first. The table is the only state shared between calls.
 */
#include "fx/stock/StockFx.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/LittleEndian.h"

namespace orvl::stockfx {

namespace {

using Names = std::vector<char const*>;

Copy slotRow(char const* stock, char const* id, std::int32_t version, std::uint32_t count, std::uint32_t uid,
             std::vector<std::int32_t> map = {}) {
    Copy c;
    c.stockName = stock;
    c.id = id;
    c.kind = 0;
    c.version = version;
    c.count = count;
    c.slotMap = std::move(map);
    c.uid = uid;
    return c;
}

// version and count stay 0 in these rows: the map branches of make, read and patch never look at
// them, and valueCount goes by the number of names.
Copy mapRow(char const* stock, char const* id, std::uint32_t uid, Names names, bool emptyEntry = true) {
    Copy c;
    c.stockName = stock;
    c.id = id;
    c.kind = 1;
    c.names = std::move(names);
    c.uid = uid;
    c.emptyEntry = emptyEntry;
    return c;
}

Names plus(Names n, char const* extra) {
    n.push_back(extra);
    return n;
}

// The position of a name in its list is the index of the own value, so reordering a list would
// move saved values to other parameters. Spelling counts too, since read and patch compare names
// byte for byte: "Dnsity" and "Sin->Sqr" must stay as they are. Rows keep bare pointers, so the
// names have to be string literals or live as long as the table.
std::vector<Copy> buildTable() {
    Names const filter{"Freq", "Res"};
    Names const shelf{"Freq", "Res", "Gain"};
    Names const sweep{"DryWet", "LowFreq", "HiFreq", "Res", "Rate"};
    Names const reverb{"DryWet", "PreDel", "Early", "Dnsity", "Diffus", "Decay", "Lo Cut", "Hi Cut"};
    Names const delay{"DryWet", "Time", "Feedbk", "Damping"};
    Names const delayFilter{"DryWet", "Time", "Feedbk", "Cutoff", "Res"};
    Names const chorus{"DryWet", "Delay", "Amount", "Width", "Feedback", "Rate"};
    Names const flanger{"DryWet", "Rate", "Feedbk", "Delay", "Width"};
    Names const rate{"DryWet", "Rate"};
    Names const tremolo{"DryWet", "Rate", "Sin->Sqr"};
    Names const comp{"DryWet", "Input", "Attack", "Rels", "Thresh", "Ratio", "Knee", "Output"};
    return {
        slotRow("AIR Delay", "orvelin.stock.delay", 1, 10, 0x6146446c),
        slotRow("AIR Reverb", "orvelin.stock.reverb", 1, 18, 0x61465276),
        slotRow("AIR Spring Reverb", "orvelin.stock.spring", 1, 6, 0x61465370),
        slotRow("AIR Non-Lin Reverb", "orvelin.stock.nonlin-reverb", 1, 9, 0x61464e52),
        slotRow("AIR Diff Delay", "orvelin.stock.diff-delay", 2, 9, 0x61464444),
        slotRow("AIR Maximizer", "orvelin.stock.maximizer", 1, 6, 0x61464d78),
        slotRow("AIR Limiter", "orvelin.stock.limiter", 1, 6, 0x61464c6d, {0, 1, 2, 3, 4, 4}),
        slotRow("AIR Transient", "orvelin.stock.transient", 1, 5, 0x61465472),
        slotRow("AIR Pumper", "orvelin.stock.pumper", 1, 7, 0x61465075),
        slotRow("AIR Stereo Width", "orvelin.stock.stereo-width", 1, 7, 0x61465357),
        slotRow("AIR Compressor", "orvelin.stock.compressor", 2, 7, 0x61464370),
        slotRow("AIR Noise Gate", "orvelin.stock.noise-gate", 1, 7, 0x61464e47),
        slotRow("AIR Channel Strip", "orvelin.stock.channel-strip", 2, 42, 0x61436853),
        slotRow("AIR Filter", "orvelin.stock.filter", 1, 7, 0x61465346),
        slotRow("AIR Filter Gate", "orvelin.stock.filter-gate", 1, 13, 0x61464647),
        slotRow("AIR Fuzz-Wah", "orvelin.stock.fuzz-wah", 1, 18, 0x61464657),
        slotRow("AIR Talk Box", "orvelin.stock.talk-box", 1, 11, 0x61465442),
        slotRow("AIR Freq Shift", "orvelin.stock.freq-shift", 1, 4, 0x61464653),
        slotRow("AIR Flanger", "orvelin.stock.flanger", 1, 5, 0x6146466c),
        slotRow("AIR Phaser", "orvelin.stock.phaser", 1, 7, 0x61465073),
        slotRow("AIR Multi-Chorus", "orvelin.stock.multi-chorus", 1, 8, 0x61464d43),
        slotRow("AIR Ensemble", "orvelin.stock.ensemble", 1, 6, 0x6146456e),
        slotRow("AIR Pitch Shifter", "orvelin.stock.pitch-shifter", 1, 3, 0x61465053),
        slotRow("AIR Half Speed", "orvelin.stock.half-speed", 1, 10, 0x61464854),
        slotRow("AIR Lo-Fi", "orvelin.stock.lofi", 1, 16, 0x61464c46),
        slotRow("AIR Distortion", "orvelin.stock.distortion", 1, 9, 0x61464473),
        slotRow("AIR Tube Drive", "orvelin.stock.tube-drive", 1, 4, 0x61465444),
        slotRow("AIR Amp Sim", "orvelin.stock.amp-sim", 2, 11, 0x61464153),
        slotRow("AIR Diode Clip", "orvelin.stock.diode-clip", 1, 8, 0x61464443),
        slotRow("AIR Soft Clipper", "orvelin.stock.soft-clipper", 1, 10, 0x6153436c),

        mapRow("LP Filter", "orvelin.stock.lpf", 0x41435662, filter),
        mapRow("HP Filter", "orvelin.stock.hpf", 0x41435663, filter),
        mapRow("Decimator", "orvelin.stock.decimator-classic", 0x41435650, {"DryWet", "Decim", "BitReduc"}),
        mapRow("Resampler", "orvelin.stock.resampler", 0x41435653, {"DryWet", "Rate", "Decim"}),
        mapRow("Frequency Shifter", "orvelin.stock.freq-shifter-classic", 0x41435652,
               {"DryWet", "Frequency", "Async", "A Pan", "B Pan", "A Gain", "B Gain"}),
        mapRow("LP Shelving Filter", "orvelin.stock.lp-shelf", 0x41435664, shelf),
        mapRow("HP Shelving Filter", "orvelin.stock.hp-shelf", 0x41435665, shelf),
        mapRow("PEQ 4-Band", "orvelin.stock.peq4", 0x41435666,
               {"Freq1", "Freq2", "Freq3", "Freq4", "Q1", "Q2", "Q3", "Q4", "Gain1", "Gain2", "Gain3", "Gain4"}),
        mapRow("PEQ 2-Band, 2-Shelf", "orvelin.stock.peq2-shelf", 0x41435667,
               {"LowFreq", "Freq1", "Freq2", "HiFreq", "Q1", "Q2", "LowGain", "Gain1", "Gain2", "HiGain"}),
        mapRow("LP Filter Sweep", "orvelin.stock.lp-sweep", 0x41435668, sweep),
        mapRow("HP Filter Sweep", "orvelin.stock.hp-sweep", 0x41435669, sweep),
        mapRow("LP Filter Sync", "orvelin.stock.lp-sync", 0x41437661, sweep),
        mapRow("HP Filter Sync", "orvelin.stock.hp-sync", 0x41437662, sweep),
        mapRow("Auto Wah", "orvelin.stock.auto-wah", 0x41435679, {"DryWet", "Res", "Attack", "Rels", "Center", "Sens"}),
        mapRow("Reverb Large", "orvelin.stock.reverb-large", 0x4143567a, reverb),
        mapRow("Reverb Large 2", "orvelin.stock.reverb-large2", 0x41435641, reverb),
        mapRow("Reverb Medium", "orvelin.stock.reverb-medium", 0x41435642, reverb),
        mapRow("Reverb Small", "orvelin.stock.reverb-small", 0x41435643, reverb),
        mapRow("Reverb In Gate", "orvelin.stock.reverb-in-gate", 0x41435644, plus(reverb, "InGate")),
        mapRow("Reverb Out Gate", "orvelin.stock.reverb-out-gate", 0x41435645, plus(reverb, "OutGate")),
        mapRow("Reverb Spacy", "orvelin.stock.reverb-spacy", 0x41435646, reverb, false),
        mapRow("Delay Mono", "orvelin.stock.delay-mono", 0x4143566a, delay),
        mapRow("Delay Stereo", "orvelin.stock.delay-stereo", 0x4143566b, delay),
        mapRow("Delay Ping Pong", "orvelin.stock.delay-pingpong", 0x4143566c,
               {"DryWet", "Time L", "Time R", "Feedbk", "Damping"}),
        mapRow("Delay Analog", "orvelin.stock.delay-analog", 0x4143566d, {"DryWet", "Time", "Feedbk"}),
        mapRow("Delay LP", "orvelin.stock.delay-lp", 0x4143566e, delayFilter),
        mapRow("Delay HP", "orvelin.stock.delay-hp", 0x4143566f, delayFilter),
        mapRow("Delay Multi-Tap", "orvelin.stock.delay-multitap", 0x41435670,
               {"DryWet", "Time 1", "Time 2", "Time 3", "Feedbk", "Pan 1", "Pan 2", "Pan 3", "Damping", "Gain 1",
                "Gain 2", "Gain 3"}),
        mapRow("Delay Mono Sync", "orvelin.stock.delay-mono-sync", 0x41435655, delay),
        mapRow("Delay Sync", "orvelin.stock.delay-sync", 0x41435656, delay),
        mapRow("Delay Analog Sync", "orvelin.stock.delay-analog-sync", 0x41435657, {"DryWet", "Time", "Feedbk", "Ramp"}),
        mapRow("Delay Tape Sync", "orvelin.stock.delay-tape-sync", 0x41435658,
               {"DryWet", "Time", "Feedbk", "Ramp", "Head1", "Head2", "Head3", "Head4", "Tone", "Spread", "WowFlut"}),
        mapRow("Chorus 4-voice", "orvelin.stock.chorus4", 0x41435672, chorus),
        mapRow("Chorus 2-voice", "orvelin.stock.chorus2", 0x41435673, chorus),
        mapRow("Flanger", "orvelin.stock.flanger-classic", 0x41435674, flanger),
        mapRow("Flanger 2", "orvelin.stock.flanger2", 0x41435675, flanger),
        mapRow("Flanger Sync", "orvelin.stock.flanger-sync", 0x4143565a, flanger),
        mapRow("Phaser 1", "orvelin.stock.phaser1", 0x41435676, rate),
        mapRow("Phaser 2", "orvelin.stock.phaser2", 0x41435677, rate),
        mapRow("Phaser Sync", "orvelin.stock.phaser-sync", 0x41437663, rate),
        mapRow("Autopan", "orvelin.stock.autopan", 0x41435671, rate),
        mapRow("Autopan Sync", "orvelin.stock.autopan-sync", 0x41435659, rate),
        mapRow("Tremolo", "orvelin.stock.tremolo", 0x41435678, tremolo),
        mapRow("Tremolo Sync", "orvelin.stock.tremolo-sync", 0x41437664, tremolo),
        mapRow("Compressor Opto", "orvelin.stock.comp-opto", 0x41435647, comp),
        mapRow("Compressor VCA", "orvelin.stock.comp-vca", 0x41435648, comp),
        mapRow("Compressor Vintage", "orvelin.stock.comp-vintage", 0x41435649, comp),
        mapRow("Bus Compressor", "orvelin.stock.bus-comp", 0x4143564a,
               {"DryWet", "Attack", "Rels", "Thresh", "Ratio", "Oldskool", "Output"}),
        mapRow("Transient Shaper", "orvelin.stock.transient-shaper", 0x41435651, {"DryWet", "Attack", "Release", "Output"}),
        mapRow("Distortion Fuzz", "orvelin.stock.dist-fuzz", 0x4143564b,
               {"DryWet", "Drive", "Output", "Low", "Lo-Mid", "High-Mid", "High"}),
        mapRow("Distortion Amp", "orvelin.stock.dist-amp", 0x4143564c, {"DryWet", "Drive", "Tone", "Dynamics", "Output"}),
        mapRow("Distortion Overdrive", "orvelin.stock.dist-overdrive", 0x4143564d, {"DryWet", "Drive", "Tone", "Output"}),
        mapRow("Distortion Custom", "orvelin.stock.dist-custom", 0x4143564e,
               {"DryWet", "Drive", "+Soft", "+Clip", "-Soft", "-Clip", "Low", "Mid", "High", "Output"}),
        mapRow("Distortion Grimey", "orvelin.stock.dist-grimey", 0x4143564f,
               {"DryWet", "Drive", "Grime", "Center", "Width", "Res", "Output"}),
    };
}

// Overwrites four bytes and never grows the string, so the caller must have made room up to at + 4
// first.
void putU32(std::string& s, std::size_t at, std::uint32_t v) {
    putLe32(reinterpret_cast<unsigned char*>(s.data()) + at, v);
}

void appendU64(std::string& s, std::uint64_t v) {
    for (int b = 0; b < 8; ++b)
        s.push_back(static_cast<char>((v >> (8 * b)) & 0xFF));
}

// The bits go through memcpy because reading a float through an integer pointer is undefined in
// C++. 1.0f has the bits 0x3F800000 and is appended as 00 00 80 3F, lowest byte first.
void appendFloat(std::string& s, float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    for (int b = 0; b < 4; ++b)
        s.push_back(static_cast<char>((bits >> (8 * b)) & 0xFF));
}

void putFloat(std::string& s, std::size_t at, float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    putU32(s, at, bits);
}

// No bounds check here or in u64At: the caller must have tested that the bytes lie inside the
// state.
std::uint32_t u32At(std::string const& s, std::size_t at) {
    return le32(reinterpret_cast<unsigned char const*>(s.data()) + at);
}

std::uint64_t u64At(std::string const& s, std::size_t at) {
    return le64(reinterpret_cast<unsigned char const*>(s.data()) + at);
}

// A stored NaN or infinity becomes 0 and any other value is held to 0..1. The finite test is
// needed because std::clamp would not catch a NaN. As the result is always finite, read can use
// NaN to mean that the state gave no value.
float normalised(std::string const& s, std::size_t at) {
    std::uint32_t const bits = u32At(s, at);
    float f;
    std::memcpy(&f, &bits, 4);
    if (!std::isfinite(f))
        return 0.0f;
    return std::clamp(f, 0.0f, 1.0f);
}

// Slot i's value index, or -1 when the slot holds none.
std::int32_t valueOfSlot(Copy const& c, std::uint32_t i) {
    if (c.slotMap.empty())
        return static_cast<std::int32_t>(i);
    return i < c.slotMap.size() ? c.slotMap[i] : -1;
}

}  // namespace

std::size_t Copy::valueCount() const {
    if (kind == 1)
        return names.size();
    if (slotMap.empty())
        return count;
    // The highest index in the map plus one, not the number of slots, since slots may share a
    // value: the limiter's {0, 1, 2, 3, 4, 4} gives 5 values for 6 slots.
    std::int32_t top = -1;
    for (std::int32_t j : slotMap)
        top = std::max(top, j);
    return static_cast<std::size_t>(top + 1);
}

std::vector<Copy> const& copies() {
    // Built on the first call, once even if several threads arrive together. The vector is const
    // and lives until the program ends, so pointers from byStockName and byId stay valid.
    static std::vector<Copy> const table = buildTable();
    return table;
}

Copy const* byStockName(std::string const& name) {
    if (name.empty())
        return nullptr;
    for (Copy const& c : copies())
        if (name == c.stockName)
            return &c;
    return nullptr;
}

Copy const* byId(std::string const& id) {
    if (id.empty())
        return nullptr;
    for (Copy const& c : copies())
        if (id == c.id)
            return &c;
    return nullptr;
}

// The 19 bytes that make puts behind both forms. putU32 only overwrites, so the last four bytes
// are appended as zeros before the 5 goes in. Neither read nor patch looks at the trailer.
std::string trailer() {
    std::string t("Init", 4);
    t.push_back('\0');
    t += "PRESETNAME";
    t.append(4, '\0');
    putU32(t, t.size() - 4, 5);
    return t;
}

std::string make(Copy const& copy, std::vector<float> const& values) {
    std::string out("ACVS", 4);
    out.append(4, '\0');
    if (copy.kind == 1) {
        std::vector<std::pair<std::string, float>> entries;
        // The unnamed entry takes part in the sort and comes out first. No row lists an empty
        // name, so read passes over it.
        if (copy.emptyEntry)
            entries.emplace_back(std::string(), 0.0f);
        // Each name is tied to its value before sorting, because the order in the state differs
        // from the row's: the reverb rows begin with DryWet, but the state has Decay, Diffus and
        // Dnsity before it. A value missing from a short list is written as 0.
        for (std::size_t i = 0; i < copy.names.size(); ++i)
            entries.emplace_back(copy.names[i], i < values.size() ? values[i] : 0.0f);
        // std::string compares as unsigned bytes, a prefix first.
        std::stable_sort(entries.begin(), entries.end(),
                         [](auto const& a, auto const& b) { return a.first < b.first; });
        // parseMap tells a map state by this byte at offset 8, where a slot state has the first
        // letter of its name.
        out.push_back('\1');
        appendU64(out, entries.size());
        for (auto const& [name, value] : entries) {
            appendU64(out, name.size());
            out += name;
            appendFloat(out, value);
        }
    } else {
        out.resize(80, '\0');
        // At most 63 characters from offset 8, so byte 71 stays zero and the name is always
        // terminated. replace swaps equal lengths, which keeps the header at 80 bytes.
        std::size_t const nameLen = std::min<std::size_t>(std::strlen(copy.stockName), 63);
        out.replace(8, nameLen, copy.stockName, nameLen);
        putU32(out, 72, static_cast<std::uint32_t>(copy.version));
        putU32(out, 76, copy.count);
        out.resize(80 + 4 * std::size_t{copy.count}, '\0');
        // A list of any other length leaves all slots at 0. The test also keeps j in range below.
        // A shared value goes into each of its slots, as value 4 of the limiter does into slots 4
        // and 5.
        if (copy.count != 0 && values.size() == copy.valueCount()) {
            for (std::uint32_t i = 0; i < copy.count; ++i) {
                std::int32_t const j = valueOfSlot(copy, i);
                if (j >= 0)
                    putFloat(out, 80 + 4 * std::size_t{i}, values[static_cast<std::size_t>(j)]);
            }
        }
    }
    out += trailer();
    return out;
}

// Entries are appended to the list, and those found before a failure stay in it, so callers pass
// an empty list and drop it on false. Bytes behind the last entry are not examined.
bool parseMap(std::string const& state, std::vector<MapEntry>& entries) {
    if (state.size() < 17 || state.compare(0, 4, "ACVS") != 0 || state[8] != '\1')
        return false;
    std::uint64_t const n = u64At(state, 9);
    if (n > 4096)
        return false;
    std::size_t pos = 17;
    for (std::uint64_t e = 0; e < n; ++e) {
        // pos never passes the end, because an entry is accepted only if it fits whole, so this
        // unsigned subtraction cannot wrap.
        if (state.size() - pos < 8)
            return false;
        std::uint64_t const len = u64At(state, pos);
        // The bound on len is tested first, so that len + 4 cannot overflow for a huge stored
        // length.
        if (len > 256 || state.size() - pos - 8 < len + 4)
            return false;
        // The float follows the name. In an Autopan state from make the unnamed entry starts at 17
        // with its float at 25, DryWet at 29 with its float at 43, and Rate at 47 with its float
        // at 59.
        entries.push_back({state.substr(pos + 8, static_cast<std::size_t>(len)), pos + 8 + len});
        pos += 8 + static_cast<std::size_t>(len) + 4;
    }
    return true;
}

bool read(std::string const& state, Copy const& copy, std::vector<float>& values) {
    float const unset = std::numeric_limits<float>::quiet_NaN();
    if (copy.kind == 1) {
        std::vector<MapEntry> entries;
        if (!parseMap(state, entries))
            return false;
        values.assign(copy.names.size(), unset);
        // A name the state lacks stays NaN, and entries unknown to the row are skipped. If a name
        // occurs twice, the later entry wins.
        for (std::size_t i = 0; i < copy.names.size(); ++i)
            for (MapEntry const& e : entries)
                if (e.name == copy.names[i])
                    values[i] = normalised(state, static_cast<std::size_t>(e.offset));
        return true;
    }
    // need is at least 80, so testing the size first keeps the reads at 72 and 76 inside the
    // state. The stock name in the header is not compared. All tests come before assign, so a
    // false return leaves the caller's values untouched.
    std::size_t const need = 80 + 4 * std::size_t{copy.count};
    if (state.size() < need || state.compare(0, 4, "ACVS") != 0 ||
        u32At(state, 72) != static_cast<std::uint32_t>(copy.version) || u32At(state, 76) != copy.count)
        return false;
    values.assign(copy.valueCount(), unset);
    for (std::uint32_t i = 0; i < copy.count; ++i) {
        std::int32_t const j = valueOfSlot(copy, i);
        // Where slots share a value the last one decides: in the limiter, slot 5 overwrites what
        // slot 4 gave.
        if (j >= 0 && static_cast<std::size_t>(j) < values.size())
            values[static_cast<std::size_t>(j)] = normalised(state, 80 + 4 * std::size_t{i});
    }
    return true;
}

FxSlot slotFor(Copy const& copy, std::vector<float> const& values) {
    FxSlot slot;
    slot.id = copy.id;
    slot.name = copy.stockName;
    // Too few values leave the remaining parameters unset and surplus ones are ignored. Together
    // with the finite test below, this lets the result of read be passed in directly, NaNs
    // included.
    std::size_t const n = std::min(copy.valueCount(), values.size());
    for (std::size_t i = 0; i < n; ++i)
        if (std::isfinite(values[i]))
            slot.set(static_cast<std::uint32_t>(i), static_cast<double>(values[i]));
    return slot;
}

bool patch(std::string& state, Copy const& copy, std::vector<float> const& values) {
    if (values.size() != copy.valueCount())
        return false;
    if (copy.kind == 1) {
        std::vector<MapEntry> entries;
        if (!parseMap(state, entries))
            return false;
        // Writing four bytes in place moves nothing, so the offsets from parseMap hold throughout
        // the loop. Each entry with a matching name is written, and a name the state lacks is
        // passed over without failing.
        for (std::size_t i = 0; i < copy.names.size(); ++i)
            for (MapEntry const& e : entries)
                if (e.name == copy.names[i])
                    putFloat(state, static_cast<std::size_t>(e.offset), values[i]);
        return true;
    }
    if (state.size() < 80 + 4 * std::size_t{copy.count})
        return false;
    for (std::uint32_t i = 0; i < copy.count; ++i) {
        // j needs no upper test here: values has exactly valueCount() elements, one more than the
        // highest index in the map.
        std::int32_t const j = valueOfSlot(copy, i);
        if (j >= 0)
            putFloat(state, 80 + 4 * std::size_t{i}, values[static_cast<std::size_t>(j)]);
    }
    return true;
}

}  // namespace orvl::stockfx

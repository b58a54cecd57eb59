/*
 * Turns small settings files into values and values back into file text. The readers start from
 * defaults and replace what they can parse, by one of three ways: key and integer lines through
 * readKeyLines, prefix tests on lines through readLines, or a single fscanf pattern. The text
 * functions only build strings; save, writeSettings and saveSettingf pass text to writeFileSafely.
 * Ranges are mostly enforced on reading, so a value written out of range comes back corrected.
 */
#include "settings/SettingsFiles.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <system_error>

#include "files/InFile.h"
#include "files/SafeWrite.h"

namespace orvl {

bool MetroSettings::save(std::string const& path) const {
    std::string const text = storage::metronomeText(*this);
    return writeFileSafely(path, text.data(), text.size());
}

}  // namespace orvl

namespace orvl::storage {

namespace {

// Saturates instead of wrapping: where long has 64 bits, 4294967296 becomes INT_MAX, while a plain
// cast would give 0. The callers' range clamps then still end at the correct side.
int toInt(long v) {
    return static_cast<int>(std::clamp<long>(v, INT_MIN, INT_MAX));
}

// The decimal number at the start of the text (blanks allowed), 0 without digits.
int numberAt(char const* text) {
    return toInt(std::strtol(text, nullptr, 10));
}

int clampTo(int v, int lo, int hi) {
    return std::min(std::max(v, lo), hi);
}

// A colour of hexadecimal digits at the start of the text, at most 0xFFFFFF;
// false without digits. A sign is no digit: strtoul would take "-5" and wrap it.
bool colourAt(char const* text, std::uint32_t& colour, char const** end = nullptr) {
    // The cast is needed because isxdigit is undefined for negative char values. The test also
    // refuses leading blanks, which strtoull would skip.
    if (!std::isxdigit(static_cast<unsigned char>(*text)))
        return false;
    char* stop = nullptr;
    // Longer numbers saturate rather than lose digits: "1000000" gives 0xFFFFFF.
    unsigned long long const v = std::strtoull(text, &stop, 16);
    colour = static_cast<std::uint32_t>(std::min<unsigned long long>(v, 0xFFFFFFu));
    if (end)
        *end = stop;
    return true;
}

// Lines of up to 127 characters of key "=" decimal value; false when the file
// does not open.
bool readKeyLines(std::string const& path, std::function<void(std::string const&, int)> const& take) {
    InFile file(path);
    if (!file.f)
        return false;
    // A longer line arrives in pieces, and a later piece is treated as a line of its own.
    char line[128];
    while (std::fgets(line, sizeof line, file.f)) {
        char const* eq = std::strchr(line, '=');
        if (!eq)
            continue;
        // The key is all the text before the first "=", blanks included, so "rate =2" does not
        // match "rate". A value without digits is handed over as 0, which the caller then clamps:
        // "countBars=" gives 1.
        take(std::string(line, static_cast<std::size_t>(eq - line)), numberAt(eq + 1));
    }
    return true;
}

// Lines of up to `maxLength` characters, each handed over as read.
void readLines(std::string const& path, std::size_t maxLength, std::function<void(char const*)> const& take) {
    InFile file(path);
    if (!file.f)
        return;
    // One extra character for the terminator, since fgets stores at most one less than the size it
    // is given.
    std::string buffer(maxLength + 1, '\0');
    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), file.f))
        take(buffer.c_str());
}

// Only the beginning is compared, so "remote=10" also matches "remote=1".
bool startsWith(char const* line, char const* prefix) {
    return std::strncmp(line, prefix, std::strlen(prefix)) == 0;
}

// The attribute lets the compiler check arguments against the format. It stands on a separate
// declaration because GCC does not accept it in this position on a definition.
std::string format(char const* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(char const* fmt, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, fmt);
    int const n = std::vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);
    // vsnprintf returns the length the full text would have had, so it is limited to what the
    // buffer holds. Longer text is cut at 1023 characters here, whereas saveSettingf refuses it.
    return n < 0 ? std::string() : std::string(buffer, std::min<std::size_t>(n, sizeof buffer - 1));
}

// Rounds because a fraction such as 0.7 has no exact float, and truncating a product just below a
// whole number would lose one percent on saving.
int percent(float fraction) {
    return static_cast<int>(std::lround(fraction * 100.0f));
}

}  // namespace

bool writeSettings(std::string const& path, std::string const& text) {
    std::error_code ec;
    std::filesystem::path const folder = std::filesystem::path(path).parent_path();
    // A bare file name has no folder to create. The error_code form reports failure without
    // throwing, and the result depends on the write alone.
    if (!folder.empty())
        std::filesystem::create_directories(folder, ec);
    return writeFileSafely(path, text.data(), text.size());
}

bool saveSettingf(std::string const& path, char const* fmt, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, fmt);
    int const n = std::vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);
    // A length equal to the buffer size already means a lost character, as the terminator takes
    // one place. Refusing here keeps a cut text out of the file.
    if (n < 0 || n >= static_cast<int>(sizeof buffer))
        return false;
    return writeFileSafely(path, buffer, static_cast<unsigned long>(n));
}

MetroSettings readMetronome(std::string const& path) {
    MetroSettings m;
    // A missing file leaves the defaults, unknown keys are skipped, and the last of several equal
    // keys wins. Levels go from percent to fraction, so level=70 gives 0.7.
    readKeyLines(path, [&](std::string const& key, int v) {
        if (key == "playMode")
            m.playMode = clampTo(v, 0, 3);
        else if (key == "countIn")
            m.countIn = clampTo(v, 0, 2);
        else if (key == "rate")
            m.rate = clampTo(v, 0, 4);
        else if (key == "level")
            m.level = static_cast<float>(clampTo(v, 0, 100)) / 100.0f;
        else if (key == "accentLevel")
            m.accentLevel = static_cast<float>(clampTo(v, 0, 100)) / 100.0f;
        else if (key == "countBars")
            m.countBars = clampTo(v, 1, 8);
    });
    return m;
}

std::string metronomeText(MetroSettings const& m) {
    return format("playMode=%d\ncountIn=%d\nrate=%d\nlevel=%d\naccentLevel=%d\ncountBars=%d\n", m.playMode, m.countIn,
                  m.rate, percent(m.level), percent(m.accentLevel), m.countBars);
}

// The start frame is held to 0 to 29 as its line is read and fitted to the rate only after the
// last line, because mtcRate may come after mtcStartF. With mtcRate=1, frame 29 ends as 24.
MidiConfig readMidiConfig(std::string const& path) {
    MidiConfig c;
    bool const opened = readKeyLines(path, [&](std::string const& key, int v) {
        if (key == "port")
            c.port = v > 0 ? 1 : 0;
        else if (key == "inChannel")
            c.inChannel = clampTo(v, 0, 16);
        else if (key == "outChannel")
            c.outChannel = clampTo(v, 1, 16);
        else if (key == "padIn")
            c.padIn = v != 0;
        else if (key == "padOut")
            c.padOut = clampTo(v, 0, 2);
        else if (key == "syncIn")
            c.syncIn = clampTo(v, 0, 2);
        else if (key == "syncOut")
            c.syncOut = clampTo(v, 0, 2);
        else if (key == "thru")
            c.thru = v != 0;
        else if (key == "programChange")
            c.programChange = v > 0 ? 1 : 0;
        else if (key == "mtcRate")
            c.mtcRate = clampTo(v, 0, 3);
        else if (key == "mtcStartH")
            c.mtcStartH = clampTo(v, 0, 23);
        else if (key == "mtcStartM")
            c.mtcStartM = clampTo(v, 0, 59);
        else if (key == "mtcStartS")
            c.mtcStartS = clampTo(v, 0, 59);
        else if (key == "mtcStartF")
            c.mtcStartF = clampTo(v, 0, 29);
    });
    if (!opened)
        return c;
    // Fit the start frame to the frame rate read.
    if (c.mtcRate == 0)
        c.mtcStartF = std::min(c.mtcStartF, 23);
    else if (c.mtcRate == 1)
        c.mtcStartF = std::min(c.mtcStartF, 24);
    else if (c.mtcRate == 2 && c.mtcStartS == 0 && c.mtcStartM % 10 != 0 && c.mtcStartF < 2)
        c.mtcStartF = 2;  // drop-frame time code skips frames 0 and 1 of these minutes
    return c;
}

std::string midiConfigText(MidiConfig const& c) {
    return format("port=%d\ninChannel=%d\noutChannel=%d\npadIn=%d\npadOut=%d\nsyncIn=%d\nsyncOut=%d\nthru=%d\n"
                  "programChange=%d\n",
                  c.port, c.inChannel, c.outChannel, c.padIn, c.padOut, c.syncIn, c.syncOut, c.thru,
                  c.programChange) +
           format("mtcRate=%d\nmtcStartH=%d\nmtcStartM=%d\nmtcStartS=%d\nmtcStartF=%d\n", c.mtcRate, c.mtcStartH,
                  c.mtcStartM, c.mtcStartS, c.mtcStartF);
}

bool readPixelFont(std::string const& path) {
    InFile file(path);
    int v = 0;
    if (file.f && std::fscanf(file.f, "font=%d", &v) != 1)
        v = 0;
    return v >= 1;
}

std::string pixelFontText(bool on) {
    return format("font=%d\n", on ? 1 : 0);
}

bool readTrackMuteEvents(std::string const& path) {
    bool events = false;
    // One matching line is enough; a later "muteType=audio" does not turn it back.
    readLines(path, 63, [&](char const* line) {
        if (startsWith(line, "muteType=events"))
            events = true;
    });
    return events;
}

std::string trackMuteText(bool events) {
    return format("muteType=%s\n", events ? "events" : "audio");
}

BrowserSettings readBrowserSettings(std::string const& path) {
    BrowserSettings b;
    // Preview can only be switched on here, since the default is off. The volume is picked up in a
    // second pass over the file.
    readLines(path, 63, [&](char const* line) {
        if (startsWith(line, "autoPreview=1"))
            b.autoPreview = true;
    });
    readLines(path, 63, [&](char const* line) {
        if (startsWith(line, "previewVolume="))
            b.previewVolume = clampTo(numberAt(line + 14), 0, 100);
    });
    return b;
}

std::string browserSettingsText(BrowserSettings const& b) {
    return format("autoPreview=%d\npreviewVolume=%d\n", b.autoPreview ? 1 : 0, b.previewVolume);
}

bool readMixdownTails(std::string const& path) {
    InFile file(path);
    // Tails default to on: a missing file or a text that does not begin with the pattern gives 1,
    // and only a parsed 0 switches them off.
    int v = 1;
    if (file.f && std::fscanf(file.f, "tails=%d", &v) != 1)
        v = 1;
    return v != 0;
}

std::string mixdownText(bool tails) {
    return format("tails=%d\n", tails ? 1 : 0);
}

int readAudioCores(std::string const& path) {
    InFile file(path);
    int v = 3;
    if (file.f && std::fscanf(file.f, "cores=%d", &v) != 1)
        v = 3;
    // cores=0 gives 1 and cores=8 gives 3; without a readable number the result is 3.
    return clampTo(v, 1, 3);
}

std::string audioCoresText(int cores) {
    return format("cores=%d\n", cores);
}

// Three cores give two workers and one core gives none. The clamp also covers counts outside 1 to
// 3, such as 0, which would give -1.
int audioWorkersFor(int cores) {
    return clampTo(cores - 1, 0, 2);
}

bool readInputThru(std::string const& path) {
    InFile file(path);
    int v = 0;
    if (file.f && std::fscanf(file.f, "on=%d", &v) != 1)
        v = 0;
    return v != 0;
}

std::string inputThruText(bool on) {
    return format("on=%d\n", on ? 1 : 0);
}

KnobTakeover readKnobTakeover(std::string const& path) {
    InFile file(path);
    int p = 0, k = 0, f = 0;
    // The three values must stand in this order; blanks in the pattern match line breaks too. If
    // one is missing, the modes all fall back to their defaults, even those already parsed.
    if (!file.f || std::fscanf(file.f, " parameter=%d knobfx=%d fader=%d", &p, &k, &f) != 3)
        return {};
    return {clampTo(p, 0, 2), clampTo(k, 0, 2), clampTo(f, 0, 2)};
}

std::string knobTakeoverText(KnobTakeover const& m) {
    return format("parameter=%d\nknobfx=%d\nfader=%d\n", m.parameter, m.knobfx, m.fader);
}

int readSwingAlgorithm(std::string const& path) {
    InFile file(path);
    int v = 0;
    if (file.f && std::fscanf(file.f, "algorithm=%d", &v) != 1)
        v = 0;
    return v > 0 ? 1 : 0;
}

std::string swingAlgorithmText(int algorithm) {
    return format("algorithm=%d\n", algorithm);
}

UsbRemote readUsbRemote(std::string const& path) {
    UsbRemote u;
    int stream = -1;  // no "stream=" line yet
    readLines(path, 63, [&](char const* line) {
        if (startsWith(line, "remote=1"))
            u.remote = true;
        // Only the character right after "=" counts, so "stream=10" switches the stream on and
        // "stream= 1" switches it off.
        if (startsWith(line, "stream="))
            stream = line[7] == '1' ? 1 : 0;
    });
    // Without a "stream=" line the stream follows remote, so a file with just "remote=1" switches
    // both on. This has to wait for the last line, because remote may still change until then.
    u.stream = stream < 0 ? u.remote : stream == 1;
    return u;
}

std::string usbRemoteText(UsbRemote const& u) {
    return format("remote=%d\nstream=%d\n", u.remote ? 1 : 0, u.stream ? 1 : 0);
}

PadColorSettings readPadColors(std::string const& path) {
    PadColorSettings s;
    // The longest line written is the one of pads: 5 characters for the key, 128 colours of 6
    // digits and 127 commas, 900 in all. A limit below that would split it and lose the later
    // pads.
    readLines(path, 1299, [&](char const* line) {
        if (startsWith(line, "source=")) {
            s.source = clampTo(numberAt(line + 7), 0, 2);
        } else if (startsWith(line, "universal=")) {
            // Only this key marks the colour block as stored. If it is absent, the other values
            // are still read, but padColorsText will not write them again.
            s.stored = true;
            s.universal = numberAt(line + 10) != 0;
        } else if (startsWith(line, "color=")) {
            colourAt(line + 6, s.color);
        } else if (startsWith(line, "hit=")) {
            s.hit = static_cast<std::uint8_t>(clampTo(numberAt(line + 4), 0, 5));
        } else if (startsWith(line, "unused=")) {
            s.unused = static_cast<std::uint8_t>(clampTo(numberAt(line + 7), 0, 2));
        } else if (startsWith(line, "pads=")) {
            char const* p = line + 5;
            // Stops at the first entry without digits or without a comma after it. Pads not
            // reached keep their values, 0 by default, so a short list is accepted.
            for (std::size_t i = 0; i < s.pads.size(); ++i) {
                char const* end = nullptr;
                if (!colourAt(p, s.pads[i], &end))
                    break;
                if (*end != ',')
                    break;
                p = end + 1;
            }
        }
    });
    return s;
}

std::string padColorsText(PadColorSettings const& s) {
    std::string text = format("source=%d\n", s.source);
    // Without a stored block only the source line is written, so reading the file back leaves
    // stored false.
    if (!s.stored)
        return text;
    text += format("universal=%d\ncolor=%06X\nhit=%d\nunused=%d\npads=", s.universal ? 1 : 0, s.color & 0xFFFFFFu,
                   s.hit, s.unused);
    // The mask keeps a colour to six digits, and %06X keeps leading zeros: 0x005AFF is written as
    // 005AFF.
    for (std::size_t i = 0; i < s.pads.size(); ++i)
        text += format(i == 0 ? "%06X" : ",%06X", s.pads[i] & 0xFFFFFFu);
    return text + "\n";
}

AutoSave readAutoSave(std::string const& path) {
    InFile file(path);
    int on = 0, minutes = 5;
    if (!file.f || std::fscanf(file.f, "%d %d", &on, &minutes) != 2)
        return {};
    // An interval not in the list becomes 5 rather than the nearest choice, so 9 gives 5. The on
    // switch is kept in that case.
    bool const allowed = minutes == 1 || minutes == 2 || minutes == 5 || minutes == 10;
    return {on != 0, allowed ? minutes : 5};
}

std::string autoSaveText(AutoSave const& a) {
    return format("%d %d\n", a.on ? 1 : 0, a.minutes);
}

TextInput readTextInput(std::string const& path) {
    TextInput t;
    InFile file(path);
    if (!file.f)
        return t;
    // Room for the seven characters %7s may store and the terminator.
    char mode[8] = {}, letterCase[8] = {};
    // The first word is the mode and the second the letter case. Words not recognised keep the
    // defaults, T9 and title case.
    if (std::fscanf(file.f, "%7s", mode) == 1 && std::strcmp(mode, "jj") == 0)
        t.mode = 0;
    if (std::fscanf(file.f, "%7s", letterCase) == 1) {
        if (std::strcmp(letterCase, "caps") == 0)
            t.t9Case = 1;
        else if (std::strcmp(letterCase, "lower") == 0)
            t.t9Case = 2;
    }
    return t;
}

std::string textInputText(TextInput const& t) {
    char const* letterCase = t.t9Case == 1 ? "caps" : t.t9Case == 2 ? "lower" : "title";
    return format("%s %s\n", t.mode == 0 ? "jj" : "t9", letterCase);
}

FlexBeat readFlexBeat(std::string const& path) {
    InFile file(path);
    int tc = 0, loop = 1, mix = 100;
    // Fewer than three numbers give the defaults as a whole, never a mix of read and default
    // values.
    if (!file.f || std::fscanf(file.f, "%d %d %d", &tc, &loop, &mix) != 3)
        return {};
    return {tc != 0, loop != 0, static_cast<float>(clampTo(mix, 0, 100)) / 100.0f};
}

std::string flexBeatText(FlexBeat const& f) {
    return format("%d %d %d\n", f.timeCorrect ? 1 : 0, f.loop ? 1 : 0, percent(f.mix));
}

SampleEdit readSampleEdit(std::string const& path) {
    InFile file(path);
    int a = 0, b = 0;
    // Unlike the readers that need all their numbers, this one uses a single number for loopLock
    // and leaves zeroSnap at its default. An empty file makes fscanf return EOF, which is
    // negative, so both tests below fail.
    int const n = file.f ? std::fscanf(file.f, "%d %d", &a, &b) : 0;
    SampleEdit e;
    if (n >= 1)
        e.loopLock = a != 0;
    if (n == 2)
        e.zeroSnap = b != 0;
    return e;
}

std::string sampleEditText(SampleEdit const& e) {
    return format("%d %d\n", e.loopLock ? 1 : 0, e.zeroSnap ? 1 : 0);
}

int readTimeSigScope(std::string const& path) {
    InFile file(path);
    int v = 0;
    if (file.f && std::fscanf(file.f, "scope=%d", &v) != 1)
        v = 0;
    return clampTo(v, 0, 2);
}

std::string timeSigScopeText(int scope) {
    return format("scope=%d\n", scope);
}

SampleRecord readSampleRecord(std::string const& path) {
    InFile file(path);
    int input = 0, monitor = 1, threshold = 1, level = -40, length = 0;
    // All five numbers are required, otherwise the defaults stand. Afterwards each is limited by
    // itself: a level of -120 becomes -96 and leaves the others alone.
    if (!file.f || std::fscanf(file.f, "%d %d %d %d %d", &input, &monitor, &threshold, &level, &length) != 5)
        return {};
    return {clampTo(input, 0, 9), clampTo(monitor, 0, 2), threshold != 0, static_cast<float>(clampTo(level, -96, 0)),
            clampTo(length, 0, 2)};
}

std::string sampleRecordText(SampleRecord const& r) {
    // The level goes out as a whole number because the reader parses it with %d; -40.4 is stored
    // as -40. The cast is needed since lround returns a long.
    return format("%d %d %d %d %d\n", r.input, r.monitor, r.threshold ? 1 : 0,
                  static_cast<int>(std::lround(r.thresholdDb)), r.length);
}

}  // namespace orvl::storage

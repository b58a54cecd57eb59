/*
 * Checks that each settings file is read into its value with bad input brought into range, and
 * that the written text reads back the same. The readers fall into three kinds: key lines where
 * the last one counts, texts scanned for a fixed set of numbers, and lines matched by their
 * prefix. The fixture puts the storage roots in a temporary place, and the path functions point
 * into a folder there that does not exist at first. A test therefore has to create that folder,
 * through the `file` helper or `writeSettings`, before a plain save can succeed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "TempRoots.h"
#include "settings/SettingsFiles.h"
#include "settings/Storage.h"

namespace orvl {
namespace {

namespace fs = std::filesystem;
using namespace storage;

// Binary mode keeps line ends as they are on disk, so contents compare byte for byte. A file that
// cannot be opened gives an empty string.
std::string contentOf(fs::path const& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SettingsFiles : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so the roots are set up afresh and no
    // settings file carries over.
    test::TempRoots roots;

    // Writes `text` as the file and returns its path.
    std::string file(std::string const& text, char const* name = "settings.txt") {
        fs::path const p = roots.internal() / "Orvelin" / name;
        // An output stream does not create missing folders, so this must come before the write.
        fs::create_directories(p.parent_path());
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the path is returned. Opening it also empties the file, so each call replaces the
        // text of the one before.
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
};

TEST_F(SettingsFiles, AnEmptySettingsFolderGivesEveryDefault) {
    // No file has been written at this point, so every reader in this test takes its path for a
    // missing file.
    EXPECT_EQ(readMetronome(metronomePath()), MetroSettings{});
    EXPECT_EQ(MetroSettings{}.countIn, 1);
    MidiConfig const midi = readMidiConfig(midiConfigPath());
    EXPECT_EQ(midi, MidiConfig{});
    EXPECT_EQ(midi.outChannel, 1);
    EXPECT_EQ(midi.mtcRate, 3);
    EXPECT_FALSE(readPixelFont(pixelFontPath()));
    EXPECT_FALSE(readTrackMuteEvents(trackMutePath()));
    EXPECT_EQ(readBrowserSettings(browserPath()), (BrowserSettings{false, 100}));
    EXPECT_TRUE(readMixdownTails(mixdownPath()));
    EXPECT_EQ(readAudioCores(audioCoresPath()), 3);
    EXPECT_FALSE(readInputThru(inputThruPath()));
    EXPECT_EQ(readKnobTakeover(takeoverPath()), KnobTakeover{});
    EXPECT_EQ(readSwingAlgorithm(swingAlgorithmPath()), 0);
    EXPECT_EQ(readUsbRemote(usbRemotePath()), (UsbRemote{false, false}));
    PadColorSettings const pads = readPadColors(padColorsPath());
    EXPECT_FALSE(pads.stored);
    EXPECT_EQ(pads.color, 0x005AFFu);
    EXPECT_EQ(pads.hit, 5);
    EXPECT_EQ(readAutoSave(autoSavePath()), (AutoSave{false, 5}));
    EXPECT_EQ(readTextInput(textInputPath()), (TextInput{1, 0}));
    EXPECT_EQ(readFlexBeat(flexBeatPath()), (FlexBeat{false, true, 1.0f}));
    EXPECT_EQ(readSampleEdit(sampleEditPath()), SampleEdit{});
    EXPECT_EQ(readTimeSigScope(timeSigScopePath()), 0);
    EXPECT_EQ(readSampleRecord(sampleRecordPath()), (SampleRecord{0, 1, true, -40.0f, 0}));
}

TEST_F(SettingsFiles, KeyLinesAreClampedAndTheLastOneWins) {
    // The values in `want` are playMode, countIn, rate, a field no key here sets, level,
    // accentLevel and countBars; the levels are percentages in the file and fractions in memory. A
    // leading space, another case or a missing equals sign makes a line count for nothing, but
    // `countIn=` with no number gives 0, not the default 1. Numbers too long for an integer end up
    // at the nearest limit.
    struct Metro {
        char const* text;
        MetroSettings want;
    } const metro[] = {
        {"playMode=9\ncountIn=-3\nrate=2\nlevel=150\naccentLevel=33\ncountBars=0\n", {3, 0, 2, 0, 1.0f, 0.33f, 1}},
        {"countBars=12\nlevel=-5\nrate=7\n", {0, 1, 4, 0, 0.0f, 0.7f, 8}},
        {"playMode= 2xyz\nplayMode=1\n", {1, 1, 0, 0, 0.5f, 0.7f, 1}},
        {" playMode=2\nplaymode=2\nplayMode\nfoo=1\ncountIn=\n", {0, 0, 0, 0, 0.5f, 0.7f, 1}},
        {"playMode=99999999999999999999\n", {3, 1, 0, 0, 0.5f, 0.7f, 1}},
        {"countBars=-99999999999999999999\nlevel=99999999999999999999\n", {0, 1, 0, 0, 1.0f, 0.7f, 1}},
    };
    for (auto const& c : metro)
        EXPECT_EQ(readMetronome(file(c.text)), c.want) << c.text;

    // The values in `want` follow the order of the keys as written, from port to mtcStartF. Most
    // numbers go to the nearest limit, such as inChannel 20 to 16 and outChannel 0 to 1, but padIn
    // -1 becomes 1. The last start frame depends on the rate: 23, 24 or 29.
    struct Midi {
        char const* text;
        MidiConfig want;
    } const midi[] = {
        {"port=5\ninChannel=20\noutChannel=0\npadIn=-1\npadOut=3\nsyncIn=-1\nsyncOut=9\nthru=7\nprogramChange=-1\n",
         {1, 16, 1, 1, 2, 0, 2, 1, 0, 3, 0, 0, 0, 0}},
        {"mtcRate=9\nmtcStartH=30\nmtcStartM=99\nmtcStartS=-1\nmtcStartF=40\n", {0, 0, 1, 0, 1, 0, 0, 0, 0, 3, 23, 59, 0, 29}},
        // The start frame fits the frame rate read.
        {"mtcRate=0\nmtcStartF=29\n", {0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 23}},
        {"mtcRate=1\nmtcStartF=29\n", {0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 24}},
        {"mtcRate=2\nmtcStartM=1\nmtcStartS=0\nmtcStartF=0\n", {0, 0, 1, 0, 1, 0, 0, 0, 0, 2, 0, 1, 0, 2}},
        {"mtcRate=2\nmtcStartM=3\nmtcStartF=1\n", {0, 0, 1, 0, 1, 0, 0, 0, 0, 2, 0, 3, 0, 2}},
        {"mtcRate=2\nmtcStartM=10\nmtcStartF=0\n", {0, 0, 1, 0, 1, 0, 0, 0, 0, 2, 0, 10, 0, 0}},
        {"mtcRate=2\nmtcStartM=1\nmtcStartS=1\nmtcStartF=0\n", {0, 0, 1, 0, 1, 0, 0, 0, 0, 2, 0, 1, 1, 0}},
        {"mtcStartF=29\n", {0, 0, 1, 0, 1, 0, 0, 0, 0, 3, 0, 0, 0, 29}},
    };
    // With rate 2, drop frame, the first two frame numbers of a minute do not exist unless the
    // minute is a multiple of ten. Minute 1, second 0, frame 0 therefore becomes frame 2, while
    // minute 10 or second 1 keeps frame 0.
    for (auto const& c : midi)
        EXPECT_EQ(readMidiConfig(file(c.text)), c.want) << c.text;
}

TEST_F(SettingsFiles, ScannedFilesNeedEveryNumberTheirFormatAsks) {
    // The key has to open the text, but the closing line feed may be missing. A number above zero
    // switches the font on, and -1 does not.
    EXPECT_TRUE(readPixelFont(file("font=1\n")));
    EXPECT_TRUE(readPixelFont(file("font=7")));
    EXPECT_FALSE(readPixelFont(file("font=-1\n")));
    EXPECT_FALSE(readPixelFont(file("xfont=1\n")));

    // Here a negative number counts as on, and text that does not match keeps the default, which
    // is also on.
    EXPECT_FALSE(readMixdownTails(file("tails=0\n")));
    EXPECT_TRUE(readMixdownTails(file("tails=-4\n")));
    EXPECT_TRUE(readMixdownTails(file("garbage\n")));

    // The count is held between 1 and 3 and is 3 when nothing can be read. There is one worker
    // fewer than cores, so a single core leaves none.
    struct Cores {
        char const* text;
        int cores, workers;
    } const cores[] = {{"cores=9\n", 3, 2}, {"cores=0\n", 1, 0}, {"cores=2\n", 2, 1}, {"x", 3, 2}};
    for (auto const& c : cores) {
        EXPECT_EQ(readAudioCores(file(c.text)), c.cores) << c.text;
        EXPECT_EQ(audioWorkersFor(readAudioCores(file(c.text))), c.workers) << c.text;
    }

    EXPECT_TRUE(readInputThru(file("on=1\n")));
    EXPECT_FALSE(readInputThru(file("on=0\n")));

    // All three numbers must be found in this order, or the whole file is dropped: without `fader`
    // the two good values are lost as well. Spaces and line feeds between the entries do not
    // matter. Each value is held between 0 and 2.
    struct Takeover {
        char const* text;
        KnobTakeover want;
    } const takeover[] = {
        {"parameter=1\nknobfx=2\nfader=1\n", {1, 2, 1}},
        {"parameter=1\nknobfx=2\n", {0, 0, 0}},
        {"  parameter=5 knobfx=-1\n\nfader=2", {2, 0, 2}},
    };
    for (auto const& c : takeover)
        EXPECT_EQ(readKnobTakeover(file(c.text)), c.want) << c.text;

    // Anything above 1 counts as 1 and anything below 0 as 0; a bare number without its key leaves
    // the default 0.
    struct Swing {
        char const* text;
        int want;
    } const swing[] = {{"algorithm=1\n", 1}, {"algorithm=7\n", 1}, {"algorithm=0\n", 0}, {"algorithm=-2\n", 0}, {"1\n", 0}};
    for (auto const& c : swing)
        EXPECT_EQ(readSwingAlgorithm(file(c.text)), c.want) << c.text;

    // Both numbers are required. The second keeps 2, 5 and 10, while 3 and -1 turn into 5; a first
    // number other than 0 means on.
    struct Auto {
        char const* text;
        AutoSave want;
    } const autoSave[] = {
        {"1 3\n", {true, 5}}, {"1\n", {false, 5}}, {"1 10\n", {true, 10}},
        {"0 2\n", {false, 2}}, {"5 -1\n", {true, 5}}, {"on 2\n", {false, 5}},
    };
    for (auto const& c : autoSave)
        EXPECT_EQ(readAutoSave(file(c.text)), c.want) << c.text;

    // The first word is compared with its case, so `JJ` is not `jj` and gives 1. A missing second
    // word gives 0 and leaves the first one in force, unlike the files that drop everything when a
    // part is missing.
    struct Text {
        char const* text;
        TextInput want;
    } const text[] = {
        {"jj caps\n", {0, 1}}, {"t9 lower\n", {1, 2}}, {"JJ title\n", {1, 0}},
        {"jj\n", {0, 0}},      {"jjjjjjjjj caps\n", {1, 0}},  // the long first word spills into the second scan
    };
    for (auto const& c : text)
        EXPECT_EQ(readTextInput(file(c.text)), c.want) << c.text;

    // Two numbers are not enough: `1 0` gives all defaults. The third is a percentage held between
    // 0 and 100, so 250 becomes 1.0 and -5 becomes 0.
    struct Flex {
        char const* text;
        FlexBeat want;
    } const flex[] = {
        {"1 0 50\n", {true, false, 0.5f}}, {"1 0\n", {false, true, 1.0f}}, {"0 1 250\n", {false, true, 1.0f}},
        {"3 1 -5\n", {true, true, 0.0f}},
    };
    for (auto const& c : flex)
        EXPECT_EQ(readFlexBeat(file(c.text)), c.want) << c.text;

    // One number is enough here, and the second switch then stays off. Scanning stops at the first
    // thing that is no number, so the 1 after `x` is never reached.
    struct Edit {
        char const* text;
        SampleEdit want;
    } const edit[] = {{"1 1\n", {true, true}}, {"1\n", {true, false}}, {"0 7\n", {false, true}}, {"x 1\n", {false, false}}};
    for (auto const& c : edit)
        EXPECT_EQ(readSampleEdit(file(c.text)), c.want) << c.text;

    EXPECT_EQ(readTimeSigScope(file("scope=2\n")), 2);
    EXPECT_EQ(readTimeSigScope(file("scope=5\n")), 2);
    EXPECT_EQ(readTimeSigScope(file("scope=-1\n")), 0);

    // All five numbers are needed. The first is held to at most 9 and the second and last to at
    // most 2, and -200 is raised to -96.
    struct Record {
        char const* text;
        SampleRecord want;
        int channels;
    } const record[] = {
        {"3 2 0 -20 1\n", {3, 2, false, -20.0f, 1}, 0},
        {"4 0 1 0 0\n", {4, 0, true, 0.0f, 0}, 1},
        {"8 1 1 -40 0\n", {8, 1, true, -40.0f, 0}, 2},
        {"12 5 1 -200 9\n", {9, 2, true, -96.0f, 2}, 1},
        {"3 2 0 -20\n", {0, 1, true, -40.0f, 0}, 0},  // four numbers: all defaults
    };
    // The channel count is worked out from the values after clamping: first number 12 becomes 9,
    // and the count is that of 9.
    for (auto const& c : record) {
        SampleRecord const r = readSampleRecord(file(c.text));
        EXPECT_EQ(r, c.want) << c.text;
        EXPECT_EQ(r.recordChannels(), c.channels) << c.text;
    }
}

TEST_F(SettingsFiles, PrefixLinesCountFromTheFirstCharacter) {
    // The search goes through the lines and compares only the start of each, so earlier lines and
    // trailing characters do no harm, while a leading space prevents the match.
    EXPECT_TRUE(readTrackMuteEvents(file("x\nmuteType=events\n")));
    EXPECT_TRUE(readTrackMuteEvents(file("muteType=eventsXYZ")));
    EXPECT_FALSE(readTrackMuteEvents(file("muteType=audio\n")));
    EXPECT_FALSE(readTrackMuteEvents(file(" muteType=events\n")));

    // The last volume line counts and is held between 0 and 100. An empty number reads as 0,
    // although a missing line would leave the default of 100.
    struct Browser {
        char const* text;
        BrowserSettings want;
    } const browser[] = {
        {"autoPreview=1\npreviewVolume=40\n", {true, 40}},
        {"previewVolume=40\npreviewVolume=150\n", {false, 100}},
        {"autoPreview=0\npreviewVolume=-3\n", {false, 0}},
        {"previewVolume=\n", {false, 0}},
    };
    for (auto const& c : browser)
        EXPECT_EQ(readBrowserSettings(file(c.text)), c.want) << c.text;

    // `remote=1` on its own switches on the stream too, but a stream line decides for itself, and
    // of several the last counts. `stream=x` reads as 0, so it undoes the `stream=1` before it.
    struct Usb {
        char const* text;
        UsbRemote want;
    } const usb[] = {
        {"remote=1\n", {true, true}},
        {"remote=1\nstream=0\n", {true, false}},
        {"stream=1\n", {false, true}},
        {"remote=0\nstream=1\nstream=x\n", {false, false}},
    };
    for (auto const& c : usb)
        EXPECT_EQ(readUsbRemote(file(c.text)), c.want) << c.text;
}

TEST_F(SettingsFiles, PadColoursKeepTheDefaultBlockOnlyWhenStored) {
    std::string const path = padColorsPath();
    fs::create_directories(fs::path(path).parent_path());

    // A file with only a source line leaves `stored` false, and the text written from it then
    // holds nothing else. Default colours thus do not turn into stored ones by being read and
    // saved.
    PadColorSettings sourceOnly = readPadColors(file("source=2\n", "pad-colors.txt"));
    EXPECT_EQ(sourceOnly.source, 2);
    EXPECT_FALSE(sourceOnly.stored);
    EXPECT_EQ(padColorsText(sourceOnly), "source=2\n");

    // Source 7 and hit 9 come down to their limits 2 and 5, and unused -1 comes up to 0.
    // Hexadecimal digits may be in either case.
    PadColorSettings const odd = readPadColors(
        file("source=7\nuniversal=0\ncolor=1ABCDEF\nhit=9\nunused=-1\npads=FF0000,00ff00,,123\n", "pad-colors.txt"));
    EXPECT_EQ(odd.source, 2);
    EXPECT_TRUE(odd.stored);
    EXPECT_FALSE(odd.universal);
    EXPECT_EQ(odd.color, 0xFFFFFFu) << "a colour past six digits takes the largest, not its low digits";
    EXPECT_EQ(odd.hit, 5);
    EXPECT_EQ(odd.unused, 0);
    EXPECT_EQ(odd.pads[0], 0xFF0000u);
    EXPECT_EQ(odd.pads[1], 0x00FF00u);
    EXPECT_EQ(odd.pads[2], 0u);  // the empty entry ends the list
    EXPECT_EQ(odd.pads[3], 0u);

    // A sign is no hexadecimal digit: the colour keeps its default, the pad list ends there.
    PadColorSettings const negative = readPadColors(file("color=-5\npads=00FF00,-1,FF\n", "pad-colors.txt"));
    EXPECT_EQ(negative.color, PadColorSettings{}.color);
    EXPECT_EQ(negative.pads[0], 0x00FF00u);
    EXPECT_EQ(negative.pads[1], 0u);
    EXPECT_EQ(negative.pads[2], 0u);

    PadColorSettings full;
    full.source = 1;
    full.stored = true;
    full.universal = false;
    full.color = 0x123456;
    full.hit = 3;
    full.unused = 2;
    // Gives every pad a different colour, so a swapped or shifted entry would show. The largest,
    // 127 times 0x010203, is 0x7FFF7D and still fits six digits.
    for (std::size_t i = 0; i < full.pads.size(); ++i)
        full.pads[i] = static_cast<std::uint32_t>(i * 0x010203);
    std::string const text = padColorsText(full);
    // The lines up to and including `pads=` are 54 characters long, so the colour list starts at
    // index 54 and each entry takes seven characters with its separator.
    EXPECT_EQ(text.substr(0, 54), "source=1\nuniversal=0\ncolor=123456\nhit=3\nunused=2\npads=");
    EXPECT_EQ(text.substr(54, 14), "000000,010203,");
    EXPECT_EQ(text.size(), 54u + 128 * 7);  // 128 six-digit colours, 127 commas, a line feed
    ASSERT_TRUE(writeSettings(path, text));
    EXPECT_EQ(readPadColors(path), full);
    // The follow-track switch of the defaults lives in memory only.
    PadColorSettings following = full;
    following.follow = true;
    EXPECT_EQ(padColorsText(following), text);
}

TEST_F(SettingsFiles, WrittenTextsReadBackAsWritten) {
    // Levels are written as whole percentages, so the default 0.5 appears as 50.
    EXPECT_EQ(metronomeText(MetroSettings{}), "playMode=0\ncountIn=1\nrate=0\nlevel=50\naccentLevel=70\ncountBars=1\n");
    EXPECT_EQ(midiConfigText(MidiConfig{}),
              "port=0\ninChannel=0\noutChannel=1\npadIn=0\npadOut=1\nsyncIn=0\nsyncOut=0\nthru=0\nprogramChange=0\n"
              "mtcRate=3\nmtcStartH=0\nmtcStartM=0\nmtcStartS=0\nmtcStartF=0\n");
    EXPECT_EQ(autoSaveText({true, 3}), "1 3\n");  // written as set, clamped only when read
    EXPECT_EQ(textInputText({0, 2}), "jj lower\n");
    EXPECT_EQ(textInputText({1, 0}), "t9 title\n");
    // Fractions are rounded to the nearest whole number, not cut: -12.6 is written as -13.
    EXPECT_EQ(sampleRecordText({9, 2, false, -12.6f, 1}), "9 2 0 -13 1\n");
    EXPECT_EQ(flexBeatText({true, false, 0.26f}), "1 0 26\n");
    EXPECT_EQ(trackMuteText(true), "muteType=events\n");
    EXPECT_EQ(usbRemoteText({true, false}), "remote=1\nstream=0\n");
    EXPECT_EQ(knobTakeoverText({1, 2, 0}), "parameter=1\nknobfx=2\nfader=0\n");

    MetroSettings const metro{3, 2, 4, 0, 0.25f, 1.0f, 8};
    ASSERT_TRUE(metro.save(metronomePath()) == false);  // the folder is not created by save
    // `writeSettings` creates the missing folder, which is why the same save that failed above
    // succeeds two lines further down.
    ASSERT_TRUE(writeSettings(metronomePath(), metronomeText(metro)));
    EXPECT_EQ(readMetronome(metronomePath()), metro);
    ASSERT_TRUE(metro.save(metronomePath()));
    EXPECT_EQ(readMetronome(metronomePath()), metro);

    // Each value is within its range, so clamping changes nothing. The rate is drop frame, but
    // second 59 keeps the start frame clear of the skipped numbers.
    MidiConfig const midi{1, 16, 9, 1, 2, 2, 1, 1, 1, 2, 23, 59, 59, 29};
    ASSERT_TRUE(writeSettings(midiConfigPath(), midiConfigText(midi)));
    EXPECT_EQ(readMidiConfig(midiConfigPath()), midi);

    // `same` is a std::function because some of the checks capture the expected value, which a
    // plain function pointer could not hold.
    struct RoundTrip {
        std::string path;
        std::string text;
        std::function<bool()> same;
    };
    // All the values in these round trips differ from the defaults, so a reader that missed the
    // file and fell back to its defaults would fail.
    BrowserSettings const browser{true, 42};
    UsbRemote const usb{false, true};
    AutoSave const autoSave{true, 10};
    TextInput const textInput{0, 1};
    FlexBeat const flex{true, false, 0.4f};
    SampleEdit const edit{false, true};
    SampleRecord const record{7, 0, false, -96.0f, 2};
    KnobTakeover const takeover{2, 1, 2};
    // The lambdas hold the expected values by reference, which works because those locals outlive
    // the loop that calls them.
    RoundTrip const trips[] = {
        {pixelFontPath(), pixelFontText(true), [] { return readPixelFont(pixelFontPath()); }},
        {trackMutePath(), trackMuteText(true), [] { return readTrackMuteEvents(trackMutePath()); }},
        {browserPath(), browserSettingsText(browser), [&] { return readBrowserSettings(browserPath()) == browser; }},
        {mixdownPath(), mixdownText(false), [] { return !readMixdownTails(mixdownPath()); }},
        {audioCoresPath(), audioCoresText(2), [] { return readAudioCores(audioCoresPath()) == 2; }},
        {inputThruPath(), inputThruText(true), [] { return readInputThru(inputThruPath()); }},
        {takeoverPath(), knobTakeoverText(takeover), [&] { return readKnobTakeover(takeoverPath()) == takeover; }},
        {swingAlgorithmPath(), swingAlgorithmText(1), [] { return readSwingAlgorithm(swingAlgorithmPath()) == 1; }},
        {usbRemotePath(), usbRemoteText(usb), [&] { return readUsbRemote(usbRemotePath()) == usb; }},
        {autoSavePath(), autoSaveText(autoSave), [&] { return readAutoSave(autoSavePath()) == autoSave; }},
        {textInputPath(), textInputText(textInput), [&] { return readTextInput(textInputPath()) == textInput; }},
        {flexBeatPath(), flexBeatText(flex), [&] { return readFlexBeat(flexBeatPath()) == flex; }},
        {sampleEditPath(), sampleEditText(edit), [&] { return readSampleEdit(sampleEditPath()) == edit; }},
        {timeSigScopePath(), timeSigScopeText(1), [] { return readTimeSigScope(timeSigScopePath()) == 1; }},
        {sampleRecordPath(), sampleRecordText(record), [&] { return readSampleRecord(sampleRecordPath()) == record; }},
    };
    for (auto const& t : trips) {
        // The write must come before the check, since `same` reads the file from disk again.
        ASSERT_TRUE(writeSettings(t.path, t.text)) << t.path;
        EXPECT_TRUE(t.same()) << t.path << ": " << t.text;
    }
}

TEST_F(SettingsFiles, WritesGoThroughASafeWriteOrNotAtAll) {
    std::string const path = inputThruPath();
    ASSERT_TRUE(saveSettingf(path, "on=%d\n", 1) == false);  // saveSettingf does not make the folder
    ASSERT_TRUE(writeSettings(path, "on=1\n"));
    EXPECT_TRUE(saveSettingf(path, "on=%d\n", 0));
    EXPECT_EQ(contentOf(path), "on=0\n");

    // 1023 bytes is the longest text that goes through. The added line feed makes 1024, and the
    // call refuses the whole text rather than writing a cut one.
    std::string const big(1023, 'x');
    EXPECT_FALSE(saveSettingf(path, "%s\n", big.c_str()));  // 1024 bytes: refused, the file untouched
    EXPECT_EQ(contentOf(path), "on=0\n");
    EXPECT_TRUE(saveSettingf(path, "%s", big.c_str()));
    EXPECT_EQ(contentOf(path).size(), 1023u);

    // A settings folder that is a file: the write fails, nothing is left behind.
    fs::remove_all(roots.internal() / "Orvelin");
    // A plain file now has the folder's name, so the folder can be neither used nor created.
    std::ofstream(roots.internal() / "Orvelin") << "file";
    EXPECT_FALSE(writeSettings(path, "on=1\n"));
    // The failed write must also leave the file that stands in the way as it was.
    EXPECT_EQ(contentOf(roots.internal() / "Orvelin"), "file");
}

}  // namespace
}  // namespace orvl

#pragma once
// The unit's own settings files in the settings folder: for each one the
// values with their defaults, a reader that never fails (a missing file or an
// unreadable value keeps the default, every value is clamped) and the exact
// text its writer puts in the file. The paths are in Storage.h.
//
// Readers and writers run on the UI thread; they keep no state.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "settings/PlaySettings.h"

namespace orvl {

// The unit's MIDI configuration ("midi-config.txt"; the keys are the names).
struct MidiConfig {
    int port = 0;           // 0 the MIDI jacks, 1 USB
    int inChannel = 0;      // 0 all, 1 to 16
    int outChannel = 1;     // 1 to 16
    int padIn = 0;
    int padOut = 1;         // 0 never, 1 always, 2 empty pads only
    int syncIn = 0;         // 0 off, 1 MIDI clock, 2 MTC
    int syncOut = 0;
    int thru = 0;
    int programChange = 0;  // 1: a program change selects the sequence
    int mtcRate = 3;        // 0 24, 1 25, 2 30 drop-frame, 3 30 frames per second
    int mtcStartH = 0;
    int mtcStartM = 0;
    int mtcStartS = 0;
    int mtcStartF = 0;

    // Row ids of the configuration screen: the fields in order, with 10 the
    // whole start time. The time-code rows sit under "MIDI Sync Out" and show
    // only while time code is sent (rate and start) or received (start).
    static constexpr int kStartRow = 10;
    std::vector<int> visible() const;
    static char const* label(int row);
    // The row's value as shown; out-of-range values show clamped.
    std::string text(int row) const;
    static char const* rateText(int rate);
    // "%02d:%02d:%02d:%02d", ';' before the frames at drop-frame.
    std::string startText() const;
    // The rate's last frame: 23, 24 or 29.
    static int lastFrame(int rate);
    // Frames within the rate; at drop-frame the first two frames of a minute
    // that is not a tenth do not exist, so they become 2.
    void clampFrames();

    bool operator==(MidiConfig const&) const = default;
};

}  // namespace orvl

namespace orvl::storage {

// Creates the file's folder with its parents (errors ignored) and writes the
// text through a safe write; true when the file now holds it.
bool writeSettings(std::string const& path, std::string const& text);
// printf into at most 1023 bytes and writeFileSafely; false, writing nothing,
// when formatting fails or the text would not fit. Does not create the folder.
bool saveSettingf(std::string const& path, char const* format, ...) __attribute__((format(printf, 2, 3)));

MetroSettings readMetronome(std::string const& path);
std::string metronomeText(MetroSettings const& settings);

MidiConfig readMidiConfig(std::string const& path);
std::string midiConfigText(MidiConfig const& config);

// Pixel Mode: every text in the dot-matrix font.
bool readPixelFont(std::string const& path);
std::string pixelFontText(bool on);

// True: muted tracks hold their events back; false: they play silently.
bool readTrackMuteEvents(std::string const& path);
std::string trackMuteText(bool events);

struct BrowserSettings {
    bool autoPreview = false;
    int previewVolume = 100;  // percent, 0 to 100

    bool operator==(BrowserSettings const&) const = default;
};
BrowserSettings readBrowserSettings(std::string const& path);
std::string browserSettingsText(BrowserSettings const& settings);

// Mixdowns and stems keep recording until the sound has died away.
bool readMixdownTails(std::string const& path);
std::string mixdownText(bool tails);

// Cores that play the programs, 1 to 3; the real-time workers are one fewer.
int readAudioCores(std::string const& path);
std::string audioCoresText(int cores);
int audioWorkersFor(int cores);

bool readInputThru(std::string const& path);
std::string inputThruText(bool on);

// Takeover modes: 0 Pickup, 1 Scaled, 2 Instant.
struct KnobTakeover {
    int parameter = 0;  // the screen knobs
    int knobfx = 0;     // the knobs working the Q-Link banks
    int fader = 0;      // the slider

    bool operator==(KnobTakeover const&) const = default;
};
KnobTakeover readKnobTakeover(std::string const& path);
std::string knobTakeoverText(KnobTakeover const& modes);

// The value for swingAlgorithmSetting(): 1 "MPC2000" (rounded down), 0 "MPC3000".
int readSwingAlgorithm(std::string const& path);
std::string swingAlgorithmText(int algorithm);

struct UsbRemote {
    bool remote = false;  // remote control over the USB network link
    bool stream = false;  // the screen stream

    bool operator==(UsbRemote const&) const = default;
};
UsbRemote readUsbRemote(std::string const& path);
std::string usbRemoteText(UsbRemote const& settings);

// Where the pads take their colours from, and the stored default colour block
// new programs start with (without the follow-track switch).
struct PadColorSettings {
    int source = 0;  // 0 Theme, 1 Default, 2 Program
    bool stored = false;
    bool universal = true;
    std::uint32_t color = 0x005AFF;
    std::uint8_t hit = 5;     // 0 Off ... 5 Bright > Velocity
    std::uint8_t unused = 0;  // 0 Off, 1 Dim, 2 Normal
    std::array<std::uint32_t, 128> pads{};
    bool follow = false;  // pads take the track's colour; held in memory, not in the file

    bool operator==(PadColorSettings const&) const = default;
};
PadColorSettings readPadColors(std::string const& path);
std::string padColorsText(PadColorSettings const& settings);

struct AutoSave {
    bool on = false;
    int minutes = 5;  // 1, 2, 5 or 10

    bool operator==(AutoSave const&) const = default;
};
AutoSave readAutoSave(std::string const& path);
std::string autoSaveText(AutoSave const& settings);  // the values as they are

struct TextInput {
    int mode = 1;    // 1 T9, 0 JJ Overlay (as textInputMode())
    int t9Case = 0;  // 0 Title Case, 1 capitals, 2 lower case (as t9Case())

    bool operator==(TextInput const&) const = default;
};
TextInput readTextInput(std::string const& path);
std::string textInputText(TextInput const& settings);

struct FlexBeat {
    bool timeCorrect = false;  // "TC ON"
    bool loop = true;          // "Loop", else "One-shot"
    float mix = 1.0f;          // 0 to 1, stored in percent

    bool operator==(FlexBeat const&) const = default;
};
FlexBeat readFlexBeat(std::string const& path);
std::string flexBeatText(FlexBeat const& settings);

struct SampleEdit {
    bool loopLock = false;
    bool zeroSnap = false;  // "0 SNAP"

    bool operator==(SampleEdit const&) const = default;
};
SampleEdit readSampleEdit(std::string const& path);
std::string sampleEditText(SampleEdit const& settings);

// The bars the Time Sig knob changes: 0 ALL BARS, 1 THIS BAR, 2 TO END.
int readTimeSigScope(std::string const& path);
std::string timeSigScopeText(int scope);

struct SampleRecord {
    int input = 0;              // 0 REAR L+R ... 8 MAIN OUT R, 9 MIC
    int monitor = 1;            // 0 OFF, 1 AUTO, 2 ON
    bool threshold = true;
    float thresholdDb = -40.0f; // -96 to 0, stored rounded
    int length = 0;             // 0 Free, 1 Seq, 2 Loop

    // The recorder's channels: 0 both, 1 left, 2 right.
    int recordChannels() const { return input > 8 ? 1 : input % 3; }
    bool operator==(SampleRecord const&) const = default;
};
SampleRecord readSampleRecord(std::string const& path);
std::string sampleRecordText(SampleRecord const& settings);

}  // namespace orvl::storage

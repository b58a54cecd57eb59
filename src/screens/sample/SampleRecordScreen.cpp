/*
 * Draws and controls the sample recorder, and moves a finished take out of it. Soft keys, pads and
 * knobs either change the stored settings, which are then copied into the recorder and saved, or
 * go through go(), which arms, starts, stops or marks depending on the recorder's state. tick()
 * watches for the stopped state: it empties the recorder, then lands a loop take directly or opens
 * the keep screen for other takes. Length and wait are worked out in frames from the sequence and
 * tempo. Without the calls object the screen's methods do nothing.
 */
#include "screens/sample/SampleRecordScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include <juce_graphics/juce_graphics.h>

#include "model/Sequence.h"
#include "platform/SystemProbes.h"
#include "screens/ScreenHost.h"
#include "sequencer/Sequencer.h"
#include "screens/sample/KeepSampleScreen.h"
#include "ui/Bands.h"
#include "ui/Fonts.h"
#include "ui/Overlay.h"
#include "ui/Theme.h"

namespace orvl {

namespace {

char const* const kMinus = "\xE2\x88\x92";  // U+2212

// '-' as the true minus sign.
std::string withMinus(std::string const& s) {
    // Working byte by byte is fine for UTF-8, because the byte of '-' does not occur inside a
    // longer character.
    std::string out;
    for (char c : s) {
        if (c == '-')
            out += kMinus;
        else
            out += c;
    }
    return out;
}

// Mode 0 shows left and right in two lanes. The other modes show one, which drawSampleRecord takes
// from the right side for mode 2 and from the left otherwise.
int lanes(int channelMode) { return channelMode == 0 ? 2 : 1; }

}  // namespace

// --- drawing ------------------------------------------------------------------------------------------------

void recdraw::meters(juce::Graphics& g, std::array<float, 2> const& values, std::array<float, 2> const& holds,
                     float thresholdDb) {
    // A thresholdDb of -1000 or less stands for no threshold mark; the record screen passes that
    // while recording or with the threshold off.
    Theme const& t = theme();
    constexpr int kX = 20, kW = 296;
    g.setFont(juce::Font(kFontSmall));
    for (int c = 0; c < 2; ++c) {
        int const y = c == 0 ? 117 : 130;
        g.setColour(t.textDim);
        g.drawText(c == 0 ? "L" : "R", 6, y, 14, 16, juce::Justification::centredLeft);
        g.setColour(t.inset);
        g.fillRect(kX, y + 3, kW, 10);
        float const f = panelMeterPos(values[static_cast<std::size_t>(c)]);
        g.setColour(t.wave);
        g.fillRect(kX, y + 3, static_cast<int>(std::lround(f * kW)), 10);
        float const hold = holds[static_cast<std::size_t>(c)];
        if (hold > 0.000001f) {
            // The bar runs from x 20 to 316 and the mark is 2 wide, so 314 is the last place where
            // it stays inside. The threshold mark has the same limit.
            int const x = std::min(314, kX + static_cast<int>(std::lround(panelMeterPos(hold) * kW)));
            g.setColour(t.text);
            g.fillRect(x, y + 3, 2, 10);
        }
        if (thresholdDb > -1000.0f) {
            // Decibels are turned into amplitude first, as panelMeterPos is given levels for the
            // bars as well: -20 dB becomes 0.1.
            float const level = std::pow(10.0f, thresholdDb / 20.0f);
            int const x = std::min(314, kX + static_cast<int>(std::lround(panelMeterPos(level) * kW)));
            g.setColour(t.accent);
            g.fillRect(x, y + 1, 2, 14);
        }
    }
    g.setColour(t.textDim);
    g.setFont(juce::Font(kFontSmall));
    g.drawText(utf8(withMinus("-60")), kX, 144, 44, 16, juce::Justification::centredLeft);
    g.drawText("0 dB", 316 - 44, 144, 44, 16, juce::Justification::centredRight);
    // The labels are centred on fifths of the bar: the first at 20 + 296 / 5 = 79, drawn from 57
    // in a box 44 wide.
    char const* const inner[] = {"-40", "-24", "-12", "-6"};
    for (int j = 1; j <= 4; ++j)
        g.drawText(utf8(withMinus(inner[j - 1])), kX + kW * j / 5 - 22, 144, 44, 16, juce::Justification::centred);
}

void drawSampleRecord(juce::Graphics& g, SampleRecorder const& r, RecordView const& v, int w, int h) {
    Theme const& t = theme();
    g.fillAll(t.base);
    bool const recording = r.state == SampleRecorder::kRecording;
    bool const armed = r.state == SampleRecorder::kArmed;

    std::array<SoftKey, 3> keys;
    char const* const monitors[] = {"OFF", "AUTO", "ON"};
    keys[0].text = monitors[std::min<int>(v.monitor, 2)];
    keys[0].options = 3;
    keys[0].chosen = v.monitor;
    keys[1].text = recInputName(v.input);
    keys[1].options = kRecInputs;
    keys[1].chosen = static_cast<int>(v.input);
    // Dimmed because softKey() refuses a change of input during a take.
    keys[1].dim = recording;
    if (recording) {
        keys[2].text = "STOP";
    } else if (armed) {
        keys[2].text = "ARMED";
        keys[2].lit = true;
    } else {
        // RECORD is shown just when go() would start at once instead of only arming. This test and
        // the one in go() must stay the same, or the key would announce the wrong action.
        keys[2].text = v.monitor == 2 && v.lengthMode == 0 && !r.thresholdOn ? "RECORD" : "ARM";
    }
    drawSoftKeyBand(g, w, keys);

    // Title and the take's pad.
    g.setColour(t.text);
    g.setFont(juce::Font(kFontValue));
    g.drawText("Sample Record", 8, 28, w / 2, 26, juce::Justification::centredLeft);
    g.setFont(juce::Font(kFontSmall));
    g.setColour(recording ? t.warn : armed ? t.accent : t.textDim);
    g.drawText(utf8(padName(v.pad)), w / 2, 28, w / 2 - 8, 26, juce::Justification::centredRight);

    // The overview of the last four seconds.
    g.setColour(t.inset);
    g.fillRect(4, 56, 312, 60);
    int const laneCount = lanes(r.channelMode);
    if (laneCount == 2) {
        g.setColour(t.base);
        g.fillRect(4, 85, 312, 2);
    }
    int const count = r.columnCount();
    bool const taking = armed || recording;
    for (int lane = 0; lane < laneCount; ++lane) {
        int const height = laneCount == 2 ? 29 : 60;
        // Two lanes of 29 lie at 56 to 85 and 87 to 116, with the gap of 2 between them, so their
        // middles are 70 and 101. A single lane of 60 has its middle at 86.
        int const centre = laneCount == 2 ? (lane == 0 ? 70 : 101) : 86;
        bool const right = laneCount == 2 ? lane == 1 : r.channelMode == 2;
        g.setColour(t.line);
        g.fillRect(4, centre, 312, 1);
        for (int i = 0; i < count; ++i) {
            SampleRecorder::Column const c = r.column(i);
            float const hi = std::clamp(right ? c.maxR : c.maxL, -1.0f, 1.0f);
            float const lo = std::clamp(right ? c.minR : c.minL, -1.0f, 1.0f);
            // Columns run from old to new and the take is the newest part: of 312 columns with 100
            // recorded, those from index 212 on get the take's colour.
            bool const recorded = i >= count - r.recordedColumns;
            if (taking)
                g.setColour(recorded ? t.wave : t.textDim);
            else
                g.setColour(t.wave.withMultipliedAlpha(0.45f));
            // The newest column sits at x 315 and older ones extend to the left, so a short
            // history fills the panel from the right.
            float const x = static_cast<float>(316 - count + i);
            float const y0 = static_cast<float>(centre) - hi * height / 2.0f;
            float const y1 = static_cast<float>(centre) - lo * height / 2.0f;
            // The added 1 keeps silence visible, as equal top and bottom would give a line of no
            // height.
            g.drawVerticalLine(static_cast<int>(x), std::min(y0, y1), std::max(y0, y1) + 1.0f);
        }
        if (armed && r.thresholdOn) {
            // The threshold is an amplitude and full scale is half the lane, so at -20 dB in a
            // lane of 60 the lines lie 60 * 0.1 * 0.5 = 3 pixels from the middle.
            int const off = static_cast<int>(std::lround(height * std::pow(10.0f, r.thresholdDb / 20.0f) * 0.5f));
            g.setColour(t.accent.withMultipliedAlpha(0.6f));
            g.fillRect(4, centre - off, 312, 1);
            g.fillRect(4, centre + off, 312, 1);
        }
    }
    // framesPerColumn is a divisor below, so a value of 0 must not get through.
    if (recording && r.framesPerColumn > 0) {
        std::uint64_t const n = r.takeFrames();
        g.setFont(juce::Font(kFontSmall));
        for (SampleRecorder::Mark const& m : r.marks) {
            // Gives the mark's age in columns: with 48000 frames taken, a mark at 24000 and 600
            // frames a column, it is 40 and the line stands at x 276. The min keeps the unsigned
            // difference from wrapping when a mark lies past the frames counted.
            std::uint64_t const back = (n - std::min(n, m.frame)) / r.framesPerColumn;
            if (back >= static_cast<std::uint64_t>(SampleRecorder::kColumns))
                continue;
            int const x = 316 - static_cast<int>(back);
            g.setColour(t.good);
            g.fillRect(x, 56, 2, 60);
            // A negative value marks a point without a pad, which gets its line but no name.
            if (m.value >= 0) {
                g.setColour(t.text);
                g.drawText(utf8(padName(m.value)), x + 3, 56, 40, 16, juce::Justification::centredLeft);
            }
        }
    }

    recdraw::meters(g, r.windowPeak, r.hold, r.thresholdOn && !recording ? r.thresholdDb : -1000.0f);

    // Status.
    g.setFont(juce::Font(kFontValue));
    if (recording) {
        g.setColour(t.warn);
        g.drawText("Recording", 0, 160, w / 2 - 4, 28, juce::Justification::centredRight);
        // Rounding to hundredths comes before the split into minutes and seconds, so 59.996 s
        // becomes 6000 and reads 1:00.00, not 0:60.00. 65.5 s gives 6550, shown as 1:05.50. The
        // max guards against a rate of 0.
        long const hundredths = std::lround(static_cast<double>(r.takeFrames()) * 100.0 / std::max(1u, r.rate));
        char text[32];
        std::snprintf(text, sizeof text, "%ld:%05.2f", hundredths / 6000, static_cast<double>(hundredths % 6000) / 100.0);
        g.setColour(t.text);
        g.drawText(text, w / 2 + 4, 160, w / 2 - 4, 28, juce::Justification::centredLeft);
    } else if (armed) {
        // A wait for the loop is named first, even with the threshold on, because it is tested
        // before the threshold.
        char const* text = r.countdown > 0 || r.syncArmed ? "Waiting for loop\xE2\x80\xA6"
                           : r.thresholdOn                ? "Waiting for signal\xE2\x80\xA6"
                                                          : "Waiting for a pad\xE2\x80\xA6";
        g.setColour(t.accent);
        g.drawText(utf8(text), 0, 160, w, 28, juce::Justification::centred);
    }

    std::array<KnobCell, 3> cells;
    cells[0].label = "THRESHOLD";
    cells[0].value = r.thresholdOn ? "On" : "Off";
    cells[1].label = "LEVEL";
    cells[1].value = withMinus(std::to_string(static_cast<int>(std::lround(r.thresholdDb))) + " dB");
    char const* const lengths[] = {"Free", "Seq", "Loop"};
    cells[2].label = "LENGTH";
    cells[2].value = lengths[std::min<int>(v.lengthMode, 2)];
    drawKnobBand(g, w, h, cells, false, -1);
}

// --- the settings and the take's length ----------------------------------------------------------------------

RecordView recordViewOf(storage::SampleRecord const& settings, int pad) {
    // Stored settings are clamped here, so the enum cast and the lookups by mode work on values in
    // range. Code that needs the input or length mode should read it from this view rather than
    // from the settings.
    RecordView v;
    v.input = static_cast<RecInput>(std::clamp(settings.input, 0, kRecInputs - 1));
    v.monitor = static_cast<std::uint8_t>(std::clamp(settings.monitor, 0, 2));
    v.pad = pad;
    v.lengthMode = static_cast<std::uint8_t>(std::clamp(settings.length, 0, 2));
    return v;
}

// Must follow any change to the settings, since the recorder works from its own copies. The
// channel mode is derived from the input; the pad given as 0 has no part in that.
void applyRecordSettings(SampleRecorder& recorder, storage::SampleRecord const& settings) {
    recorder.thresholdOn = settings.threshold;
    recorder.thresholdDb = std::clamp(settings.thresholdDb, -96.0f, 0.0f);
    recorder.channelMode = recChannelMode(recordViewOf(settings, 0).input);
}

namespace {
// Ticks at a tempo in frames of a rate.
double tickFrames(double ticks, double bpm, unsigned rate) { return ticks / ticksPerSecond(bpm) * rate; }
}  // namespace

// Returns 0 when there is no length to set: Free mode, no sequence, or a tempo that is not above
// 0, written so that NaN is caught too. The sequence is the transport's current one, or the
// selected one if the transport names none.
std::uint64_t sampleTakeLimit(ProjectHost& host, SelectionHost& selection, TransportHost& transport, unsigned rate,
                              int lengthMode) {
    EngineStatus const st = transport.status();
    Sequence const* seq = host.project().findSequence(st.currentSequenceId ? st.currentSequenceId
                                                                            : selection.currentSequenceId());
    if (lengthMode == 0 || !seq || !(st.tempo > 0))
        return 0;
    // Loop mode measures the play length and rounds to the nearest frame; Seq mode measures all
    // bars of the sequence and rounds down. A result of 96000.7 frames would be 96001 in the first
    // and 96000 in the second.
    if (lengthMode == 2)
        return static_cast<std::uint64_t>(std::llround(tickFrames(playLengthTicks(seq), st.tempo, rate)));
    return static_cast<std::uint64_t>(std::floor(tickFrames(barStart(*seq, seq->bars), st.tempo, rate)));
}

// Gives the frames left until the playing sequence comes round or ends, and 0 when there is
// nothing to wait for: stopped, counting in, playing a song, or without a sequence or usable
// tempo.
std::uint64_t sampleSeqWait(ProjectHost& host, TransportHost& transport, unsigned rate) {
    EngineStatus const st = transport.status();
    Sequence const* seq = st.currentSequenceId ? host.project().findSequence(st.currentSequenceId) : nullptr;
    if (st.state == 0 || st.countIn || st.songRunning || !seq || !(st.tempo > 0))
        return 0;
    double ticks = 0;
    if (seq->loop && seq->loopEnd > seq->loopStart) {
        double const start = barStart(*seq, seq->loopStart);
        double const end = barStart(*seq, seq->loopEnd);
        // For a loop from tick 0 to 3840, position 960 leaves 2880 ticks. At or past the end a
        // full loop of 3840 is waited for, so the result is not negative.
        ticks = st.position >= end ? end - start : end - st.position;
    } else {
        // Without a loop, a position past the last bar is held at 0, which the test below turns
        // into no wait.
        ticks = std::max(0.0, static_cast<double>(barStart(*seq, seq->bars)) - st.position);
    }
    if (!(ticks > 0))
        return 0;
    return static_cast<std::uint64_t>(std::llround(tickFrames(ticks, st.tempo, rate)));
}

// --- the ways in and out ------------------------------------------------------------------------------------

void openSampleRecord(ProjectHost& host, NavHost& nav, SampleRecordCalls& calls) {
    ProjectHost::UiHold hold(host);
    SampleRecorder& r = calls.recorder();
    // The rate and the settings are put into the recorder before the screen is shown, so the first
    // picture already agrees with them.
    r.setRate(calls.engineRate());
    applyRecordSettings(r, calls.settings());
    nav.closeOverlay();
    nav.clearStack();
    nav.goTo(ScreenId::sampleRecord);
}

// Leaves at once unless a take is running. In that case it only stops the recorder and returns
// with the screen still up, because tick() has to collect the audio there.
void leaveSampleRecord(ProjectHost& host, NavHost& nav, SampleRecordCalls& calls) {
    ProjectHost::UiHold hold(host);
    SampleRecorder& r = calls.recorder();
    if (r.state == SampleRecorder::kRecording) {
        // STOP keeps the take: the record screen's next tick collects it.
        calls.leaveAfterLanding() = r.syncArmed;
        r.drain();
        r.countdown = 0;
        r.waitingForStart.store(false, std::memory_order_relaxed);
        r.started.store(false, std::memory_order_relaxed);
        // The state changes last, after the drain and the clearing of the countdown and start
        // flags, as kStopped is what tick() acts on.
        r.state = SampleRecorder::kStopped;
        return;
    }
    nav.closeOverlay();
    nav.clearStack();
    nav.goTo(ScreenId::main);
}

// --- the screen ---------------------------------------------------------------------------------------------

void SampleRecordScreenA::softKey(int key, bool) {
    if (!calls_)
        return;
    SampleRecordCalls& c = *calls_;
    storage::SampleRecord& s = c.settings();
    if (key == 0) {
        // Steps through OFF, AUTO and ON and back: 2 becomes (2 + 1) % 3 = 0.
        s.monitor = (s.monitor + 1) % 3;
    } else if (key == 1) {
        if (c.recorder().state == SampleRecorder::kRecording)
            return;
        s.input = (s.input + 1) % kRecInputs;
    } else if (key == 2) {
        // -1 stands for the key, as opposed to a pad number. It returns here because go() changes
        // no setting that would need saving.
        go(-1);
        return;
    } else {
        return;
    }
    applyRecordSettings(c.recorder(), s);
    c.saveSettings();
}

void SampleRecordScreenA::pad(int n) {
    int const p = std::clamp(n, 0, 15);
    // The press time is kept by physical pad, before the bank is added, and padUp() reads it by
    // the same index. With bank 2, pad 3 goes on as 3 + 32 = 35.
    padDownMs[static_cast<std::size_t>(p)] = host_.millis();
    go(p + 16 * host_.padBank());
}

// Lets a pad work as tap or hold: a release after 400 ms stops the take, one after 200 ms lets it
// run on. It applies only to the take's own pad, not to loop takes, and no longer once there is
// more than one mark, as the pads are then being used to mark.
void SampleRecordScreenA::padUp(int n) {
    if (!calls_)
        return;
    SampleRecordCalls& c = *calls_;
    SampleRecorder& r = c.recorder();
    int const p = std::clamp(n, 0, 15);
    if ((r.state != SampleRecorder::kArmed && r.state != SampleRecorder::kRecording) || r.syncArmed ||
        r.marks.size() > 1 || p + 16 * host_.padBank() != r.pad)
        return;
    if (host_.millis() - padDownMs[static_cast<std::size_t>(p)] > 350)
        r.stop();
}

// Sets the frame limit from the current tempo and length mode. go() calls it before arming, and
// tick() repeats it while a loop take waits.
void SampleRecordScreenA::setLength() {
    if (!calls_)
        return;
    SampleRecorder& r = calls_->recorder();
    r.maxFrames =
        sampleTakeLimit(host_, host_, host_, r.rate, recordViewOf(calls_->settings(), calls_->pad()).lengthMode);
}

// Handles the record key and the pads as one state machine; a pad below 0 means the key. Idle or
// stopped arms, armed starts or cancels, and recording stops or marks.
void SampleRecordScreenA::go(int pad) {
    if (!calls_)
        return;
    SampleRecordCalls& c = *calls_;
    SampleRecorder& r = c.recorder();
    RecordView const v = recordViewOf(c.settings(), c.pad());
    switch (r.state) {
    case SampleRecorder::kIdle:
    case SampleRecorder::kStopped: {
        // Arming is refused when less than the rate times 80 is available, which is 3,840,000 at a
        // rate of 48000. It is tested before the pad or the recorder is changed, so a refusal
        // leaves both as they were.
        if (mem::available() < static_cast<unsigned long>(r.rate) * 80ul) {
            host_.showMessage("LOW MEMORY", mem::kRecordMsg);
            return;
        }
        if (pad >= 0)
            c.setPad(pad);
        // The view was read before setPad(), so a pressed pad is taken from the argument; v.pad
        // serves only for the key.
        int const p = pad >= 0 ? pad : v.pad;
        r.pad = p;
        setLength();
        if (v.lengthMode == 2) {
            // A loop take needs an armed drum program. Otherwise the message appears and the
            // recorder is not armed.
            Program const* program = host_.armedProgram();
            if (program && program->type == ProgramType::Drum)
                r.arm(p, 0, true);
            else
                host_.showMessage("SAMPLE RECORD", "The track has no drum program.");
            return;
        }
        if (v.lengthMode == 1)
            if (std::uint64_t const wait = sampleSeqWait(host_, host_, r.rate); wait > 0) {
                // Seq mode arms with a countdown to the next pass only while there is something to
                // wait for; with a wait of 0 it goes on to the plain arming below.
                r.arm(p, wait + 1, false);
                return;
            }
        r.arm(p, 0, false);
        // With monitoring ON, free length and no threshold there is nothing to wait for, so the
        // take starts in the same press.
        if (v.monitor == 2 && v.lengthMode == 0 && !r.thresholdOn)
            r.start(p);
        return;
    }
    case SampleRecorder::kArmed:
        // The key or the take's own pad acts as a toggle: it cancels a pending wait, or starts the
        // take if none is pending.
        if (pad < 0 || pad == r.pad) {
            if (r.waiting())
                r.stop();
            else
                r.start(c.pad());
            return;
        }
        // Another pad takes over as the target. During a wait that is all it does, so the
        // countdown goes on; otherwise it starts the take too.
        c.setPad(pad);
        if (r.waiting())
            r.pad = pad;
        else
            r.start(pad);
        return;
    case SampleRecorder::kRecording:
        // Only the key stops a take from here. Pads add marks, except in a loop take, where they
        // are ignored.
        if (pad < 0)
            r.stop();
        else if (!r.syncArmed)
            c.addMark();
        return;
    default: return;
    }
}

void SampleRecordScreenA::knob(KnobEvent const& e) {
    if (!calls_)
        return;
    SampleRecordCalls& c = *calls_;
    storage::SampleRecord& s = c.settings();
    // The old settings are kept for comparison, so turning a knob within one step neither touches
    // the recorder nor saves.
    storage::SampleRecord const before = s;
    int const v = std::clamp(e.value, 0, 127);
    if (e.knob == 0) {
        s.threshold = v > 63;
    } else if (e.knob == 1) {
        // Spreads 0 to 127 over -96 to 0 dB in whole decibels: 64 gives 48.4 - 96 = -47.6, rounded
        // to -48.
        s.thresholdDb = static_cast<float>(std::lround(v * 96.0 / 127.0 - 96.0));
    } else if (e.knob == 2) {
        if (c.recorder().state == SampleRecorder::kRecording)
            return;
        // Splits the travel into three without a division: 42 * 3 = 126 is still Free, 43 * 3 =
        // 129 is Seq, and 86 * 3 = 258 is Loop.
        s.length = v * 3 < 128 ? 0 : v * 3 < 256 ? 1 : 2;
    } else {
        return;
    }
    if (s == before)
        return;
    applyRecordSettings(c.recorder(), s);
    c.saveSettings();
}

// The inverse of knob(): gives the knob positions that stand for the present setting. The bounds
// here must follow any change to the steps there.
bool SampleRecordScreenA::knobRange(int knob, bool, int& lo, int& hi) const {
    if (!calls_)
        return false;
    SampleRecordCalls& c = *calls_;
    SampleRecorder const& r = c.recorder();
    if (knob == 0) {
        lo = r.thresholdOn ? 64 : 0;
        hi = r.thresholdOn ? 127 : 63;
    } else if (knob == 1) {
        double const x = (r.thresholdDb + 96.0) / 96.0;
        // 0.6614583 is half a decibel in knob steps, 127 / 96 / 2. At -48 dB the middle is 63.5,
        // giving 62 to 65, one position beyond each side of the 63 and 64 that knob() turns into
        // -48. The clamp matters at the ends, where 0 dB would give 128.
        lo = std::clamp(static_cast<int>(std::floor(x * 127.0 - 0.6614583)), 0, 127);
        hi = std::clamp(static_cast<int>(std::ceil(x * 127.0 + 0.6614583)), 0, 127);
    } else if (knob == 2) {
        int const mode = recordViewOf(c.settings(), c.pad()).lengthMode;
        lo = mode == 0 ? 0 : mode == 1 ? 43 : 86;
        hi = mode == 0 ? 42 : mode == 1 ? 85 : 127;
    } else {
        return false;
    }
    return true;
}

void SampleRecordScreenA::draw(juce::Graphics& g, int w, int h, bool, bool) {
    if (calls_)
        drawSampleRecord(g, calls_->recorder(), recordViewOf(calls_->settings(), calls_->pad()), w, h);
}

// Acts in two states only: it refreshes the limit of an armed loop take, and collects a stopped
// one.
void SampleRecordScreenA::tick() {
    if (!calls_)
        return;
    SampleRecordCalls& c = *calls_;
    SampleRecorder& r = c.recorder();
    if (r.state == SampleRecorder::kArmed && r.syncArmed) {
        setLength();  // the length follows the tempo
        return;
    }
    if (r.state != SampleRecorder::kStopped)
        return;
    // Audio, marks, flags and pad are all taken out before reset(), which readies the recorder for
    // the next take.
    SampleAudio audio = r.takeAudio();
    std::vector<SampleRecorder::Mark> marks = r.marks;
    bool const forMemory = r.stoppedForMemory;
    bool const sync = r.syncArmed;
    int const takePad = r.pad;
    r.drain();
    r.reset();
    // Running out of memory only adds a message; whatever was recorded until then is still handled
    // below.
    if (forMemory)
        host_.showMessage("LOW MEMORY", mem::kRecordStop);
    bool& leave = c.leaveAfterLanding();
    // With no audio there is nothing to land or keep. The pending leave is dropped as well, or it
    // would take effect after a later loop take.
    if (audio.frames() < 1) {
        leave = false;
        return;
    }
    if (sync) {
        c.landLoopTake(std::move(audio), takePad);
        if (leave) {
            // The flag is cleared before leaving, so the request is used once. The recorder has
            // been reset by now, so leaveSampleRecord() is called with the take already landed.
            leave = false;
            leaveSampleRecord(host_, host_, c);
        }
        return;
    }
    // The keep screen is given at least one mark: a take without any gets one at the start that
    // carries its pad.
    if (marks.empty())
        marks.push_back({0, takePad, 0});
    KeepNav nav;
    Project& project = host_.project();
    nav.name.setName(KeepSampleScreenA::recordedSampleName(project));
    std::vector<Program*> const drums = drumPrograms(project);
    nav.assign = !drums.empty();
    Program const* armed = host_.armedProgram();
    auto const at = std::find(drums.begin(), drums.end(), armed);
    // Preselects the armed program if it is among the drum programs, else the first. Without drum
    // programs the index is 0 and assign is off.
    nav.programIndex = armed && at != drums.end() ? static_cast<int>(at - drums.begin()) : 0;
    nav.newProgramMode = 1;
    host_.pushScreen(
        std::make_unique<KeepSampleScreenA>(host_, std::move(audio), std::move(marks), std::move(nav), edit_, keep_));
}

}  // namespace orvl

/*
 * Stands in for the sound hardware behind SoundSystem. A test fills the public fields, then the
 * open calls look names up in them and hand out ScriptedSoundPcm and Control objects, which refer
 * back to the system, so it must outlive them. Opens, control writes and closes go to one event
 * list under one mutex. A drifting stream reads its pitch from the same element map that Control
 * writes to, so a pitch written by the code under test changes how fast the stream's fill moves.
 */
#pragma once
// A sound system that answers as the test tells it: cards, which PCM names
// open (and which set-ups fail), captures, the USB output, control elements
// with their values and ranges, and one event list of what was opened,
// written and closed, in order.

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <chrono>
#include <vector>

#include "engine/PcmSystem.h"

namespace orvl::test {

// ScriptedSoundPcm's destructor and pitch() need the full type, so both are defined after
// ScriptedSound.
class ScriptedSound;

// Plays and captures as scripted; reports its closing to the system.
class ScriptedSoundPcm final : public Pcm {
public:
    ScriptedSoundPcm(ScriptedSound& sound, std::string name) : sound_(sound), name(std::move(name)) {}
    ~ScriptedSoundPcm() override;
    long readFrames(std::int16_t* frames, unsigned long count) override {
        std::fill(frames, frames + 2 * count, std::int16_t{0});
        if (!drifting)
            return static_cast<long>(count);
        // The computer's frames arrive at its own clock, scaled by the gadget's pitch.
        fill += static_cast<double>(count) * (1.0 + driftPpm * 1e-6) * pitch() / 1e6;
        // Hands out whole frames, at most count; the rest stays in fill. With count 128, driftPpm
        // 100 and a pitch of 1000000, each read adds 128.0128 and takes 128, so after 79 reads
        // avail() reports 1.
        long const n = std::min(static_cast<long>(count), static_cast<long>(fill));
        fill -= static_cast<double>(n);
        // With less than one whole frame waiting, the caller gets -EAGAIN, as from a non-blocking
        // ALSA read.
        return n > 0 ? n : -EAGAIN;
    }
    // Ignores the samples. A drifting stream returns early, so paceUs and failWrites act only on
    // one that does not drift.
    long writeFrames(std::int16_t const*, unsigned long count) override {
        writes.fetch_add(1);
        if (drifting) {
            // What the computer took since the last write, at its clock scaled by the pitch.
            fill = std::max(0.0, fill - static_cast<double>(count) * (1.0 + driftPpm * 1e-6) * pitch() / 1e6);
            // Added after the drain, so the new frames are not drained by their own write: at
            // driftPpm 100 and nominal pitch, a fill of 256 and a count of 128 give 256 - 128.0128
            // + 128 = 255.9872.
            fill += static_cast<double>(count);
            return static_cast<long>(count);
        }
        // The wait comes before the result is chosen, so a failing write takes its time too.
        if (paceUs > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(paceUs));
        return failWrites ? -EPIPE : static_cast<long>(count);
    }
    long avail() override { return drifting ? static_cast<long>(fill) : 0; }
    int delay(long& frames) override {
        frames = drifting ? static_cast<long>(fill) : 0;
        return 0;
    }
    // Skipping captured frames and taking back queued ones (rewind) both shrink fill, which stops
    // at 0.
    long forward(unsigned long count) override {
        fill = std::max(0.0, fill - static_cast<double>(count));
        return static_cast<long>(count);
    }
    long rewind(unsigned long count) override {
        fill = std::max(0.0, fill - static_cast<double>(count));
        return static_cast<long>(count);
    }
    // Hands the error back while writes fail, so recovery fails as well and the caller has to go
    // further, such as reopening.
    int recover(int error) override { return failWrites ? error : 0; }
    int start() override { return 0; }

    // Atomic, so a test can watch the count while another thread writes.
    std::atomic<int> writes{0};
    bool failWrites = false;
    // A stream whose far side runs driftPpm off and follows the pitch element's value.
    bool drifting = false;
    // Above 0 the far clock is fast: 100 fills a capture, or drains an output, 1.0001 times as
    // fast.
    double driftPpm = 0.0;
    // A key of ScriptedSound::elements: the control's name, a space, the element's name.
    std::string pitchElement;
    double fill = 0.0;  // frames waiting (capture) or queued (output)
    int paceUs = 0;  // a write takes this long, as a device's would

private:
    double pitch() const;
    ScriptedSound& sound_;

public:
    std::string const name;
};

class ScriptedSound final : public SoundSystem {
public:
    // min and max are only reported by intRange, and only if integer is set; writes are not held
    // to them. failWrites makes a write return false and keep the old value.
    struct Element {
        int value = 0;
        long min = 0, max = 0;
        bool integer = false;
        bool failWrites = false;
    };

    class Cards final : public audio::CardSource {
    public:
        std::vector<int> cardIndexes() override {
            std::vector<int> out;
            for (auto const& c : list)
                out.push_back(c.index);
            return out;
        }
        std::optional<audio::CardInfo> card(int index) override {
            for (auto const& c : list)
                if (c.index == index)
                    return c;
            return std::nullopt;
        }
        int byPathIndex(std::string& resolved) override {
            resolved = byPathResolved;
            return byPath;
        }
        std::vector<audio::CardInfo> list;
        int byPath = -1;
        std::string byPathResolved;
    };

    class Control final : public SoundControl {
    public:
        Control(ScriptedSound& s, std::string name) : s_(s), name_(std::move(name)) {}
        ~Control() override { s_.note("close " + name_); }
        // Gives the stored value as it is, not reduced to 0 or 1, and -1 for an unknown element.
        // The interface argument plays no part in the lookup.
        int readBool(Iface, char const* element) override {
            std::lock_guard<std::mutex> hold(s_.mutex);
            auto const it = s_.elements.find(key(element));
            return it == s_.elements.end() ? -1 : it->second.value;
        }
        bool writeBool(char const* element, bool on) override { return write(element, on ? 1 : 0); }
        bool intRange(Iface, char const* element, long& min, long& max, std::string& error) override {
            std::lock_guard<std::mutex> hold(s_.mutex);
            auto const it = s_.elements.find(key(element));
            if (it == s_.elements.end()) {
                error = "No such file or directory";
                return false;
            }
            if (!it->second.integer) {
                error = "wrong type";
                return false;
            }
            min = it->second.min;
            max = it->second.max;
            return true;
        }
        bool writeInt(Iface, char const* element, long value) override { return write(element, value); }

    private:
        std::string key(char const* element) const { return name_ + " " + element; }
        bool write(char const* element, long value) {
            std::string const k = key(element);
            bool ok = false;
            {
                // The block ends the lock before note(), which takes the same non-recursive mutex
                // and would otherwise deadlock.
                std::lock_guard<std::mutex> hold(s_.mutex);
                auto const it = s_.elements.find(k);
                ok = it != s_.elements.end() && !it->second.failWrites;
                if (ok)
                    it->second.value = static_cast<int>(value);
            }
            // Failed writes are listed too. Writing 999900 gives "write hw:UAC2Gadget Capture
            // Pitch 1000000=999900", with " failed" at the end if refused.
            s_.note("write " + k + "=" + std::to_string(value) + (ok ? "" : " failed"));
            return ok;
        }
        ScriptedSound& s_;
        std::string name_;
    };

    // Reopens with the next scripted period (0: the open fails).
    class Opener final : public PcmOpener {
    public:
        explicit Opener(ScriptedSound& s) : s_(s) {}
        Pcm* open() override {
            std::lock_guard<std::mutex> hold(s_.mutex);
            // Each open uses up one entry, and an empty list fails: with {0, 256} the first open
            // fails, the second gets a period of 256 and the third fails.
            if (s_.reopenPeriods.empty() || s_.reopenPeriods.front() == 0) {
                if (!s_.reopenPeriods.empty())
                    s_.reopenPeriods.pop_front();
                return nullptr;
            }
            period_ = s_.reopenPeriods.front();
            s_.reopenPeriods.pop_front();
            auto* pcm = new ScriptedSoundPcm(s_, "reopened");
            // Reopened streams fail their writes, so the caller meets the error again and comes
            // back for the next entry.
            pcm->failWrites = true;
            return pcm;
        }
        // Reports the period taken by the last successful open(), so it has to follow one.
        bool setParams(Pcm&, unsigned& periodFrames) override {
            periodFrames = period_;
            return true;
        }
        // The opener's caller holds a raw pointer and gives it back here; the destructor then
        // notes "close pcm reopened".
        void close(Pcm* pcm) override { delete pcm; }
        char const* errorText(int) override { return "Broken pipe"; }

    private:
        ScriptedSound& s_;
        unsigned period_ = 0;
    };

    audio::CardSource& cards() override { return cardList; }

    std::unique_ptr<Pcm> openPlayback(std::string const& name, std::string& error) override {
        // Noted before the lookup, so attempts that fail show in the list as well.
        note("open playback " + name);
        if (!playable.count(name)) {
            error = "No such file or directory";
            return nullptr;
        }
        auto pcm = std::make_unique<ScriptedSoundPcm>(*this, name);
        pcm->failWrites = failPlayback;
        pcm->paceUs = paceUs;
        playback = pcm.get();
        return pcm;
    }
    bool setOutParams(Pcm& pcm, unsigned, unsigned& periodFrames, std::string& line) override {
        // Holds because the streams this system hands out are all ScriptedSoundPcm; describe()
        // relies on the same.
        auto& p = static_cast<ScriptedSoundPcm&>(pcm);
        // A name in both playable and badSetUp opens but cannot be set up, which tests the step
        // after a good open.
        if (badSetUp.count(p.name))
            return false;
        periodFrames = period;
        // Only the period in this text follows the script; the other figures are fixed.
        line = "[orvelin] alsa: out buffer 384 frames in periods of " + std::to_string(period) + " (8.7 ms)\n";
        return true;
    }
    std::unique_ptr<Pcm> openCapture(std::string const& name, unsigned, std::string& error) override {
        note("open capture " + name);
        if (!capturable.count(name)) {
            error = "No such device";
            return nullptr;
        }
        auto pcm = std::make_unique<ScriptedSoundPcm>(*this, "capture " + name);
        // Just this capture name can drift; others, or a drift of 0, return the full count of
        // silence on every read.
        if (name == "plughw:UAC2Gadget" && captureDriftPpm != 0.0) {
            pcm->drifting = true;
            pcm->driftPpm = captureDriftPpm;
            pcm->pitchElement = "hw:UAC2Gadget Capture Pitch 1000000";
        }
        return pcm;
    }
    std::unique_ptr<Pcm> openStream(std::string const& name, int channels, unsigned, unsigned long,
                                    std::string& error) override {
        note("open stream " + name + " x" + std::to_string(channels));
        // Streams have a single switch for all names, unlike playback and capture with their sets.
        if (!streamOpens) {
            error = "No such device";
            return nullptr;
        }
        auto pcm = std::make_unique<ScriptedSoundPcm>(*this, "stream " + name);
        if (streamDriftPpm != 0.0) {
            pcm->drifting = true;
            pcm->driftPpm = streamDriftPpm;
            pcm->pitchElement = "hw:UAC2Gadget Playback Pitch 1000000";
        }
        return pcm;
    }
    std::unique_ptr<SoundControl> openControl(std::string const& name) override {
        // Unlike the PCM opens, a control that is not there leaves no event.
        if (!controls.count(name))
            return nullptr;
        note("open " + name);
        return std::make_unique<Control>(*this, name);
    }
    std::vector<std::string> mixerLines(std::string const& device) override {
        auto const it = mixers.find(device);
        return it == mixers.end() ? std::vector<std::string>{} : it->second;
    }
    std::string describe(Pcm& pcm) override { return "setup of " + static_cast<ScriptedSoundPcm&>(pcm).name + "\n"; }
    std::unique_ptr<PcmOpener> reopener(std::string const&, unsigned) override {
        return std::make_unique<Opener>(*this);
    }
    std::string errorText(int) override { return "Broken pipe"; }

    // Locks the mutex itself, so call it without holding the lock.
    void note(std::string const& event) {
        std::lock_guard<std::mutex> hold(mutex);
        events.push_back(event);
    }
    // Returns a copy, so a test can walk the list while other threads add to it.
    std::vector<std::string> eventsNow() {
        std::lock_guard<std::mutex> hold(mutex);
        return events;
    }
    // Events that start with prefix, in order.
    std::vector<std::string> eventsStarting(std::string const& prefix) {
        std::vector<std::string> out;
        for (std::string const& e : eventsNow())
            if (e.rfind(prefix, 0) == 0)
                out.push_back(e);
        return out;
    }
    // Registers the control as well, so openControl succeeds for it. Takes no lock, so call it
    // before other threads use the system.
    void element(std::string const& control, std::string const& name, Element e) {
        controls.insert(control);
        elements[control + " " + name] = e;
    }

    Cards cardList;
    std::set<std::string> playable, badSetUp, capturable, controls;
    std::map<std::string, std::vector<std::string>> mixers;
    std::map<std::string, Element> elements;
    bool streamOpens = false;
    double captureDriftPpm = 0.0, streamDriftPpm = 0.0;  // the computer's clock against the unit's
    bool failPlayback = false;
    unsigned period = 128;
    int paceUs = 0;
    std::deque<unsigned> reopenPeriods;
    // Not owned: the latest playback stream, usable only while its opener keeps it.
    ScriptedSoundPcm* playback = nullptr;
    // Guards events, and elements and reopenPeriods once the code under test runs.
    std::mutex mutex;
    std::vector<std::string> events;
};

inline ScriptedSoundPcm::~ScriptedSoundPcm() { sound_.note("close pcm " + name); }

// In millionths: 1000000 is nominal speed, and also the answer when the element is missing. Locks
// the system's mutex, so the caller must not hold it.
inline double ScriptedSoundPcm::pitch() const {
    std::lock_guard<std::mutex> hold(sound_.mutex);
    auto const it = sound_.elements.find(pitchElement);
    return it == sound_.elements.end() ? 1e6 : static_cast<double>(it->second.value);
}

}  // namespace orvl::test

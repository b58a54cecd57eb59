/*
 * Answers the sound-system calls without hardware, for one card whose playback and capture are
 * PacedPcm objects. The names decide: the two PCM names of card 0 and the control "hw:0" open,
 * while others fail with a system error text or null. PacedSound owns the switch values and their
 * mutex, and each control it hands out works on those same values. A switch therefore keeps its
 * state when one control is closed and another opened.
 */
#include "engine/PcmSystem.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

#include "engine/PcmPaced.h"
#include "platform/Log.h"

namespace orvl {
namespace {

constexpr char const* kCodecName = "Headless codec";

bool isCodecPcm(std::string const& name) { return name == "plughw:0,0" || name == "hw:0,0"; }

// The codec's switches and jack sense. The WAV stands for the line output, so that jack reads plugged
// (and the speaker stays off, leaving the level as played).
class MemoryControl final : public SoundControl {
public:
    MemoryControl(std::mutex& mutex, std::map<std::string, bool>& switches) : mutex_(mutex), switches_(switches) {}
    int readBool(Iface iface, char const* name) override {
        std::lock_guard<std::mutex> hold(mutex_);
        // The jack sense is fixed: line out 1, headphones 0, other card elements -1. The mixer and
        // pcm interfaces both look in the switch map.
        if (iface == Iface::card)
            return std::strcmp(name, "Line Out Jack") == 0 ? 1 : std::strcmp(name, "Headphones Jack") == 0 ? 0 : -1;
        auto const it = switches_.find(name);
        return it == switches_.end() ? -1 : (it->second ? 1 : 0);
    }
    bool writeBool(char const* name, bool on) override {
        std::lock_guard<std::mutex> hold(mutex_);
        // find instead of operator[], so an unknown name fails and doesn't become a new switch.
        auto const it = switches_.find(name);
        if (it == switches_.end())
            return false;
        it->second = on;
        return true;
    }
    bool intRange(Iface, char const*, long&, long&, std::string& error) override {
        error = std::strerror(ENOENT);
        return false;
    }
    bool writeInt(Iface, char const*, long) override { return false; }

private:
    std::mutex& mutex_;
    std::map<std::string, bool>& switches_;
};

// For the audio thread's recovery there is no second device: open gives null and setParams
// refuses. close still deletes what it is given, and errors are negative codes, so -19 becomes the
// text for 19.
class NoReopen final : public PcmOpener {
public:
    Pcm* open() override { return nullptr; }
    bool setParams(Pcm&, unsigned&) override { return false; }
    void close(Pcm* pcm) override { delete pcm; }
    char const* errorText(int error) override { return std::strerror(-error); }
};

class PacedCards final : public audio::CardSource {
public:
    std::vector<int> cardIndexes() override { return {0}; }
    std::optional<audio::CardInfo> card(int index) override {
        if (index != 0)
            return std::nullopt;
        return audio::CardInfo{0, kCodecName, "Orvelin headless codec (paced, audio.wav)", "paced"};
    }
    int byPathIndex(std::string& resolved) override {
        resolved = "/dev/snd/controlC0";
        return 0;
    }
};

class PacedSound final : public SoundSystem {
public:
    explicit PacedSound(std::string wavPath) : wavPath_(std::move(wavPath)) {}

    audio::CardSource& cards() override { return cards_; }

    std::unique_ptr<Pcm> openPlayback(std::string const& name, std::string& error) override {
        if (!isCodecPcm(name)) {
            error = std::strerror(ENOENT);
            return nullptr;
        }
        // Opening truncates the file at wavPath_, so a second open starts the WAV from nothing.
        auto pcm = PacedPcm::playback(wavPath_);
        // The PCM exists even when its file failed, with its writer thread running; returning null
        // destroys it, which joins that thread.
        if (!pcm->ok()) {
            error = "can't write " + wavPath_;
            return nullptr;
        }
        return pcm;
    }

    bool setOutParams(Pcm& pcm, unsigned rate, unsigned& periodFrames, std::string& line) override {
        auto* paced = dynamic_cast<PacedPcm*>(&pcm);
        // The paced rate is fixed when the PCM is made, so another rate is refused here and not
        // negotiated. openPlayback uses the default, so its PCMs accept 44100 only.
        if (paced == nullptr || paced->rate() != rate)
            return false;
        periodFrames = PacedPcm::kPeriodFrames;
        // At 44100 Hz the line reports 384 frames as 8.7 ms.
        line = logText("alsa: out buffer %u frames in periods of %u (%.1f ms)", PacedPcm::kBufferFrames,
                       PacedPcm::kPeriodFrames, PacedPcm::kBufferFrames * 1000.0 / (rate == 0 ? 1 : rate));
        return true;
    }

    std::unique_ptr<Pcm> openCapture(std::string const& name, unsigned rate, std::string& error) override {
        if (!isCodecPcm(name)) {
            error = std::strerror(ENODEV);
            return nullptr;
        }
        // No file is involved, so this can't fail for the codec's name. Reads never block: they
        // return -EAGAIN while no frame is due.
        return PacedPcm::capture(rate);
    }

    std::unique_ptr<Pcm> openStream(std::string const&, int, unsigned, unsigned long, std::string& error) override {
        error = std::strerror(ENODEV);
        return nullptr;
    }

    std::unique_ptr<SoundControl> openControl(std::string const& name) override {
        if (name != "hw:0")
            return nullptr;
        return std::make_unique<MemoryControl>(mutex_, switches_);
    }

    std::vector<std::string> mixerLines(std::string const&) override { return {}; }

    std::string describe(Pcm&) override {
        return logText("%s: paced, S16_LE stereo, %u Hz, buffer %u, period %u", kCodecName, PacedPcm::kRate,
                       PacedPcm::kBufferFrames, PacedPcm::kPeriodFrames);
    }

    std::unique_ptr<PcmOpener> reopener(std::string const&, unsigned) override {
        return std::make_unique<NoReopen>();
    }

    std::string errorText(int error) override { return std::strerror(-error); }

private:
    std::string wavPath_;
    PacedCards cards_;
    std::mutex mutex_;
    // These names are the full set of switches; all start off.
    std::map<std::string, bool> switches_{
        {"TRS Switch", false}, {"Builtin Microphone Switch", false}, {"Builtin Speaker Switch", false}};
};

}  // namespace

std::unique_ptr<SoundSystem> makePacedSound(std::string const& wavPath) {
    return std::make_unique<PacedSound>(wavPath);
}

}  // namespace orvl

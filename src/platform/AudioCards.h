#pragma once
// Finding the playback device: the sound cards as ALSA lists them, the unit's
// on-board codec among them, and the ordered list of PCM names to try. The
// USB gadget's audio card and the control surface's MIDI card are never taken
// for the sampler's own output.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvl::audio {

struct DeviceInfo {
    int card = -1;
    std::string device;  // "hw:" and the card index
    std::string name;
    std::string driver;
};

struct CardInfo {
    int index = -1;
    std::string name;      // short name; empty when missing
    std::string longName;  // empty when missing
    std::string driver;
};

// What the search reads of the sound system; the real one is ALSA's, tests script it.
class CardSource {
public:
    virtual ~CardSource() = default;
    // Card indexes in ALSA's order.
    virtual std::vector<int> cardIndexes() = 0;
    // The card's information, or nothing when its control does not open or its info cannot be read.
    virtual std::optional<CardInfo> card(int index) = 0;
    // Index of the card behind "/dev/snd/by-path/platform-sound" (negative when unknown) and
    // the resolved link (empty when it does not resolve).
    virtual int byPathIndex(std::string& resolved) = 0;
};

// The gadget's audio card or the control surface: never a playback candidate.
bool isGadgetOrSurface(CardInfo const& card);

DeviceInfo findOnboardCodec(CardSource& cards);

struct Candidates {
    std::vector<std::string> names;
    int codecCard = -1;  // from the by-path link; -1 when unknown
};

// The PCM names to try in order; log receives each finished line (logText).
Candidates outputCandidates(CardSource& cards, std::function<void(std::string const&)> const& log);

// Tries each name: open, then set up; a name that opens but cannot be set up is closed and the next one
// tried. Returns the index of the name that worked, or -1.
struct CandidateTrial {
    std::function<bool(std::string const& name, std::string& error)> open;  // false: error says why
    std::function<bool()> setUp;
    std::function<void()> close;
};
int openFirst(std::vector<std::string> const& names, CandidateTrial const& trial,
              std::function<void(std::string const&)> const& log);

// ALSA's own cards.
class AlsaCards final : public CardSource {
public:
    std::vector<int> cardIndexes() override;
    std::optional<CardInfo> card(int index) override;
    int byPathIndex(std::string& resolved) override;
};

}  // namespace orvl::audio

/*
 * Builds an ordered list of ALSA PCM names for playback and picks the first that works.
 * outputCandidates lists the card behind the by-path link, then the first card that is neither
 * gadget nor surface, then ALSA's defaults, then cards 0 to 4. openFirst walks such a list through
 * the caller's callbacks. The search learns about cards through CardSource alone; AlsaCards
 * answers it from the real library.
 */
#include "platform/AudioCards.h"

#include <alsa/asoundlib.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/Log.h"

namespace orvl::audio {
namespace {

bool contains(std::string const& text, char const* part) { return text.find(part) != std::string::npos; }

std::string hwName(char const* prefix, int index, char const* suffix) {
    return prefix + std::to_string(index) + suffix;
}

}  // namespace

bool isGadgetOrSurface(CardInfo const& card) {
    return contains(card.driver, "MIDI Gadget") || contains(card.driver, "UAC2") || contains(card.name, "UAC2") ||
           contains(card.name, "Control Surface");
}

// Takes the first usable card in the source's order and passes over one whose info cannot be read.
// When none qualifies the result's card stays -1, which the caller must test.
DeviceInfo findOnboardCodec(CardSource& cards) {
    for (int index : cards.cardIndexes()) {
        auto const card = cards.card(index);
        if (!card || isGadgetOrSurface(*card)) continue;
        return DeviceInfo{index, hwName("hw:", index, ""), card->name, card->driver};
    }
    return {};
}

Candidates outputCandidates(CardSource& cards, std::function<void(std::string const&)> const& log) {
    Candidates out;
    auto addCard = [&](int n) {
        // plughw goes before hw because ALSA's plug layer converts sample format, rate and
        // channels, while hw accepts only what the hardware offers.
        out.names.push_back(hwName("plughw:", n, ",0"));
        out.names.push_back(hwName("hw:", n, ",0"));
    };
    std::string resolved;
    int index = cards.byPathIndex(resolved);
    log(logText("alsa: /dev/snd/by-path/platform-sound -> %s, card index %d",
                resolved.empty() ? "(missing)" : resolved.c_str(), index));
    // When ALSA gives no index, the link's target may still hold it: in "/dev/snd/controlC2" the
    // digits start 8 characters after the match, which gives 2. Without digits end does not move,
    // and the INT_MAX bound refuses a number too large for an int.
    if (index < 0 && !resolved.empty()) {
        auto const at = resolved.find("controlC");
        if (at != std::string::npos) {
            char* end = nullptr;
            long const n = std::strtol(resolved.c_str() + at + 8, &end, 10);
            if (end != resolved.c_str() + at + 8 && n >= 0 && n < INT_MAX) index = static_cast<int>(n);
        }
    }
    if (index >= 0) {
        out.codecCard = index;
        addCard(index);
    }
    DeviceInfo const codec = findOnboardCodec(cards);
    if (codec.card >= 0) {
        log(logText("alsa: on-board codec = card %d '%s'", codec.card, codec.name.c_str()));
        addCard(codec.card);
    }
    out.names.push_back("default");
    out.names.push_back("sysdefault");
    for (int n = 0; n <= 4; ++n) {
        // The codec's names are already listed. A card whose info cannot be read stays in, since
        // only a recognised gadget or surface is ruled out.
        if (n == codec.card) continue;
        auto const card = cards.card(n);
        if (card && isGadgetOrSurface(*card)) continue;
        out.names.push_back(hwName("plughw:", n, ",0"));
    }
    return out;
}

int openFirst(std::vector<std::string> const& names, CandidateTrial const& trial,
              std::function<void(std::string const&)> const& log) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string error;
        if (!trial.open(names[i], error)) {
            log(logText("alsa: %-14s -> %s", names[i].c_str(), error.c_str()));
            continue;
        }
        if (trial.setUp()) {
            log(logText("alsa: using '%s'", names[i].c_str()));
            return static_cast<int>(i);
        }
        log(logText("alsa: %s opened but its buffer setup failed", names[i].c_str()));
        // Closed before the next name is tried, so a half-prepared device is not left behind when
        // the loop moves on.
        trial.close();
    }
    return -1;
}

std::vector<int> AlsaCards::cardIndexes() {
    std::vector<int> out;
    // -1 asks snd_card_next for the first card; it hands back -1 after the last one, which ends
    // the loop.
    int card = -1;
    while (snd_card_next(&card) == 0 && card >= 0) out.push_back(card);
    return out;
}

std::optional<CardInfo> AlsaCards::card(int index) {
    snd_ctl_t* ctl = nullptr;
    if (snd_ctl_open(&ctl, hwName("hw:", index, "").c_str(), 0) < 0) return std::nullopt;
    snd_ctl_card_info_t* info = nullptr;
    std::optional<CardInfo> out;
    if (snd_ctl_card_info_malloc(&info) == 0) {
        if (snd_ctl_card_info(ctl, info) == 0) {
            // A std::string must not be built from a null pointer, so a missing text becomes
            // empty.
            auto text = [](char const* s) { return std::string(s != nullptr ? s : ""); };
            out = CardInfo{index, text(snd_ctl_card_info_get_name(info)), text(snd_ctl_card_info_get_longname(info)),
                           text(snd_ctl_card_info_get_driver(info))};
        }
        snd_ctl_card_info_free(info);
    }
    snd_ctl_close(ctl);
    return out;
}

int AlsaCards::byPathIndex(std::string& resolved) {
    char const* link = "/dev/snd/by-path/platform-sound";
    int const index = snd_card_get_index(link);
    char buffer[4096];
    resolved = realpath(link, buffer) != nullptr ? std::string(buffer) : std::string();
    return index;
}

}  // namespace orvl::audio

#pragma once
// An Audio on a scripted sound system, its main-thread lines kept.

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "ScriptedSound.h"
#include "WaitUntil.h"
#include "engine/Audio.h"

namespace orvl::test {

inline audio::CardInfo card(int index, std::string name, std::string driver) {
    return audio::CardInfo{index, name, name + " long", std::move(driver)};
}

// An Audio on a scripted system, its main-thread lines kept.
struct Rig {
    Rig() {
        audio.log = [this](std::string const& line) {
            std::lock_guard<std::mutex> hold(linesMutex);
            lines.push_back(line);
        };
        audio.usbMask = [this] { return mask; };
        // A device is closed after the audio thread's next two passes, however
        // long a busy machine keeps that thread waiting.
        audio.retireTries = static_cast<int>(std::chrono::milliseconds(kLastGuard).count());
    }
    std::string text() {
        std::lock_guard<std::mutex> hold(linesMutex);
        std::string out;
        for (auto const& l : lines)
            out += l;
        return out;
    }
    // A codec on card 1 behind the by-path link, with its switches.
    void codec() {
        sound.cardList.list = {card(0, "UAC2Gadget", "UAC2"), card(1, "Codec", "codec")};
        sound.cardList.byPath = 1;
        sound.playable.insert("plughw:1,0");
        sound.capturable.insert("plughw:1,0");
        for (char const* s : {"TRS Switch", "Builtin Microphone Switch", "Builtin Speaker Switch"})
            sound.element("hw:1", s, {});
    }
    void gadget(ScriptedSound::Element capturePitch, ScriptedSound::Element playbackPitch) {
        sound.capturable.insert("plughw:UAC2Gadget");
        sound.streamOpens = true;
        sound.element("hw:UAC2Gadget", "Capture Pitch 1000000", capturePitch);
        sound.element("hw:UAC2Gadget", "Playback Pitch 1000000", playbackPitch);
    }

    ScriptedSound sound;
    std::mutex linesMutex;
    std::vector<std::string> lines;
    unsigned mask = 3;
    Audio audio{sound};  // last: its closing still logs
};

inline ScriptedSound::Element range(long min, long max) {
    ScriptedSound::Element e;
    e.integer = true;
    e.min = min;
    e.max = max;
    return e;
}

}  // namespace orvl::test

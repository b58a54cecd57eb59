#include "app/KeyScript.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "app/App.h"

namespace orvl {

namespace {

// The plain words in the order they are matched, each with the handlers of
// its control.
using Action = std::function<void(App&)>;

Action softKey(int k, bool press, bool release) {
    return [k, press, release](App& a) {
        if (press)
            a.onSoftKey(k);
        if (release)
            a.onSoftKeyUp(k);
    };
}

// A handler of the App or of its pad keys.
void call(App& a, void (App::*f)()) { (a.*f)(); }
void call(App& a, void (AppPadKeys::*f)()) { (a.padKeys.*f)(); }

// A button's press and release handlers as the three tokens "x", "xdown" and "xup".
template <auto Down, auto Up>
std::array<std::pair<char const*, Action>, 3> button(char const* both, char const* down, char const* up) {
    return {{{both,
              [](App& a) {
                  call(a, Down);
                  call(a, Up);
              }},
             {down, [](App& a) { call(a, Down); }},
             {up, [](App& a) { call(a, Up); }}}};
}

std::vector<std::pair<char const*, Action>> const& words() {
    static std::vector<std::pair<char const*, Action>> const table = [] {
        std::vector<std::pair<char const*, Action>> t = {
            {"up", [](App& a) { a.onEncoder(1); }},
            {"down", [](App& a) { a.onEncoder(-1); }},
            {"enter", [](App& a) { a.onPush(); }},
            {"push", [](App& a) { a.onPush(); }},
            {"lenter", [](App& a) { a.onPushLong(); }},
            {"encdown",
             [](App& a) {
                 App::ReadLock hold(a.locks());
                 a.heldKeys.encoderHeld = true;
                 a.heldKeys.pushTurned = false;
                 a.heldKeys.pushDownMs = a.millis();
             }},
            {"encup",
             [](App& a) {
                 bool turned = false;
                 {
                     App::ReadLock hold(a.locks());
                     turned = a.heldKeys.pushTurned;
                     a.heldKeys.encoderHeld = false;
                     a.heldKeys.pushTurned = false;
                 }
                 if (!turned)  // a turn while held took the place of the push
                     a.onPush();
             }},
            {"f1", softKey(0, true, true)},   {"f2", softKey(1, true, true)},   {"f3", softKey(2, true, true)},
            {"f1d", softKey(0, true, false)}, {"f2d", softKey(1, true, false)}, {"f3d", softKey(2, true, false)},
            {"f1u", softKey(0, false, true)}, {"f2u", softKey(1, false, true)}, {"f3u", softKey(2, false, true)},
            {"plus", [](App& a) { a.onStep(1); }},
            {"minus", [](App& a) { a.onStep(-1); }},
        };
        auto add = [&t](auto const& three) { t.insert(t.end(), three.begin(), three.end()); };
        add(button<&AppPadKeys::onPadBank, &App::onPadBankUp>("bank", "bankdown", "bankup"));
        add(button<&AppPadKeys::onSeq, &AppPadKeys::onSeqUp>("seq", "seqdown", "sequp"));
        add(button<&App::tapDown, &App::tapUp>("tap", "tapdown", "tapup"));
        add(button<&AppPadKeys::onMuteDown, &AppPadKeys::onMuteUp>("mute", "mutedown", "muteup"));
        add(button<&AppPadKeys::onNoteRepeatDown, &AppPadKeys::onNoteRepeatUp>("noterepeat", "nrdown", "nrup"));
        add(button<&AppPadKeys::onErase, &AppPadKeys::onEraseUp>("erase", "erasedown", "eraseup"));
        std::vector<std::pair<char const*, Action>> const rest = {
            {"shifton", [](App& a) { a.setShift(true); }},
            {"shiftoff", [](App& a) { a.setShift(false); }},
            {"play", [](App& a) { a.play.transportPlay(); }},
            {"stop", [](App& a) { a.play.transportStop(); }},
            {"rec", [](App& a) { a.play.onSeqRecordButton(); }},
            {"sample", [](App& a) { a.padKeys.onSampleButton(); }},
            {"chop", [](App& a) { a.padKeys.onChopButton(); }},
        };
        t.insert(t.end(), rest.begin(), rest.end());
        add(button<&AppPadKeys::onLoopButton, &AppPadKeys::onLoopUp>("loop", "loopdown", "loopup"));
        std::vector<std::pair<char const*, Action>> const last = {
            {"levels", [](App& a) { a.padKeys.onSixteenLevels(); }},
            {"srec", [](App& a) { a.sampling.onRecordButton(); }},
            {"knobfx", [](App& a) { a.onKnobFx(); }},
            {"padfx", [](App& a) { a.onPadFx(); }},
            {"sselect", [](App& a) { a.files.openSampleSelect(); }},
            {"power", [](App& a) { a.onPowerButton(); }},
            {"ssave", [](App& a) { a.sampling.openSavePick(); }},
            {"back",
             [](App& a) {
                 App::ReadLock hold(a.locks());
                 // Popping a running disk job would block on its thread and lose its completion.
                 bool const modal = std::any_of(a.stack.stacked().begin(), a.stack.stacked().end(),
                                                [](std::unique_ptr<IScreen> const& s) { return s && s->modal(); });
                 if (!modal)
                     a.stack.pop();
             }},
            {"tempo", [](App& a) { a.openTempoWindow(false); }},
        };
        t.insert(t.end(), last.begin(), last.end());
        return t;
    }();
    return table;
}

// The decimal integer at the start of s (leading blanks and one sign allowed),
// 0 when it begins with no digit; saturates instead of overflowing.
long leadingNumber(std::string const& s, std::size_t from, bool& digits) {
    std::size_t i = from;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    long n = 0;
    digits = false;
    for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) {
        digits = true;
        n = std::min<long>(n * 10 + (s[i] - '0'), INT_MAX);
    }
    return negative ? -n : n;
}

}  // namespace

void KeyScript::padArgs(std::string const& text, int& pad, int& velocity) {
    bool digits = false;
    pad = 0;
    std::size_t i = 0;
    long n = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        n = std::min<long>(n * 10 + (text[i] - '0'), INT_MAX);
    pad = static_cast<int>(n);
    velocity = 100;
    std::size_t const colon = text.find(':');
    if (colon != std::string::npos) {
        long const v = leadingNumber(text, colon + 1, digits);
        velocity = static_cast<int>(std::clamp<long>(v, 1, 127));
    }
}

int KeyScript::knobTarget(int position, char op, int number) {
    long const target = op == '=' ? number : op == '+' ? static_cast<long>(position) + number
                                                       : static_cast<long>(position) - number;
    return static_cast<int>(std::clamp<long>(target, 0, 127));
}

std::vector<std::string> KeyScript::plainWords() {
    std::vector<std::string> out;
    for (auto const& [word, action] : words())
        out.emplace_back(word);
    return out;
}

KeyToken KeyScript::parse(std::string const& token) {
    KeyToken k;
    for (auto const& [word, action] : words())
        if (token == word) {
            k.form = KeyToken::Form::word;
            k.word = token;
            return k;
        }
    bool digits = false;
    if (token.size() > 2 && token.compare(0, 2, "sl") == 0 && std::isdigit(static_cast<unsigned char>(token[2]))) {
        k.form = KeyToken::Form::slider;
        k.value = static_cast<int>(std::clamp<long>(leadingNumber(token, 2, digits), 0, 127));
        return k;
    }
    struct PadForm {
        char const* prefix;
        KeyToken::Form form;
    };
    for (PadForm const f : {PadForm{"paddown", KeyToken::Form::padDown}, PadForm{"padup", KeyToken::Form::padUp},
                            PadForm{"pad", KeyToken::Form::pad}}) {
        std::string const prefix = f.prefix;
        if (token.compare(0, prefix.size(), prefix) != 0)
            continue;
        padArgs(token.substr(prefix.size()), k.value, k.velocity);
        if (k.value < 1 || k.value > 16)
            return {};
        k.form = f.form;
        return k;
    }
    if (token.size() >= 4 && token[0] == 'k' && token[1] >= '0' && token[1] <= '2' &&
        (token[2] == '=' || token[2] == '+' || token[2] == '-')) {
        k.form = KeyToken::Form::knob;
        k.knob = token[1] - '0';
        k.op = token[2];
        k.value = static_cast<int>(leadingNumber(token, 3, digits));
        return k;
    }
    return {};
}

bool KeyScript::one(App& app, std::string const& token) {
    KeyToken const k = parse(token);
    switch (k.form) {
    case KeyToken::Form::none:
        return false;
    case KeyToken::Form::word:
        for (auto const& [word, action] : words())
            if (k.word == word) {
                action(app);
                return true;
            }
        return false;
    case KeyToken::Form::knob: {
        int& position = knobs[static_cast<std::size_t>(k.knob)];
        int const old = position;
        position = knobTarget(old, k.op, k.value);
        app.onKnob(k.knob, position - old, position);
        return true;
    }
    case KeyToken::Form::slider:
        app.onKnob(3, 0, k.value);
        return true;
    case KeyToken::Form::padDown:
        app.padKeys.padDown(k.value - 1, static_cast<unsigned char>(k.velocity), false, 0);
        return true;
    case KeyToken::Form::padUp:
        app.padKeys.padUp(k.value - 1, false);
        return true;
    case KeyToken::Form::pad:
        app.padKeys.padDown(k.value - 1, static_cast<unsigned char>(k.velocity), false, 0);
        app.padKeys.padUp(k.value - 1, false);
        return true;
    }
    return false;
}

}  // namespace orvl

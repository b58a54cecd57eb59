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

// The plain words in the order they are matched. An empty action is a
// control whose handler this build does not have yet: the token is refused
// rather than reported as done.
using Action = std::function<void(App&)>;

std::vector<std::pair<char const*, Action>> const& words() {
    static std::vector<std::pair<char const*, Action>> const table = {
        {"up", [](App& a) { a.onEncoder(1); }},
        {"down", [](App& a) { a.onEncoder(-1); }},
        {"enter", {}}, {"push", {}}, {"lenter", {}},
        {"encdown",
         [](App& a) {
             App::ReadLock hold(a.locks());
             a.encoderHeld = true;
             a.pushTurned = false;
             a.pushDownMs = a.millis();
         }},
        {"encup", {}},
        {"f1", {}}, {"f2", {}}, {"f3", {}},
        {"f1d", {}}, {"f2d", {}}, {"f3d", {}}, {"f1u", {}}, {"f2u", {}}, {"f3u", {}},
        {"plus", {}}, {"minus", {}},
        {"bank", {}}, {"bankdown", {}}, {"bankup", [](App& a) { a.onPadBankUp(); }},
        {"seq", {}}, {"seqdown", {}}, {"sequp", {}},
        {"tap", {}}, {"tapdown", {}}, {"tapup", {}},
        {"mute", {}}, {"mutedown", {}}, {"muteup", {}},
        {"noterepeat", {}}, {"nrdown", {}}, {"nrup", {}},
        {"erase", {}}, {"erasedown", {}}, {"eraseup", {}},
        {"shifton", [](App& a) { a.setShift(true); }},
        {"shiftoff", [](App& a) { a.setShift(false); }},
        {"play", [](App& a) { a.transportPlay(); }},
        {"stop", [](App& a) { a.transportStop(); }},
        {"rec", [](App& a) { a.onSeqRecordButton(); }},
        {"sample", {}}, {"chop", {}},
        {"loop", {}}, {"loopdown", {}}, {"loopup", {}},
        {"levels", {}}, {"srec", {}}, {"knobfx", {}}, {"padfx", {}}, {"sselect", {}}, {"power", {}}, {"ssave", {}},
        {"back",
         [](App& a) {
             App::ReadLock hold(a.locks());
             // Popping a running disk job would block on its thread and lose its completion.
             bool const modal = std::any_of(a.screenStack.begin(), a.screenStack.end(),
                                            [](std::unique_ptr<IScreen> const& s) { return s && s->modal(); });
             if (!modal)
                 a.popScreen();
         }},
        {"tempo", {}},
    };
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
        if (k.word == "encup") {
            bool turned = false;
            {
                App::ReadLock hold(app.locks());
                turned = app.pushTurned;
                app.encoderHeld = false;
                app.pushTurned = false;
            }
            // A turn while held took the place of the push; the push itself
            // needs the panel's push handler, which this build does not have yet.
            return turned;
        }
        for (auto const& [word, action] : words())
            if (k.word == word) {
                if (!action)
                    return false;  // its handler is not in this build yet
                action(app);
                return true;
            }
        return false;
    case KeyToken::Form::knob:
        // The knob handler comes with the panel input. Until then the move is
        // refused and the position stays, so no later delta counts a move
        // that never reached the App; then: knobs[k.knob] = knobTarget(...),
        // onKnob(k.knob, new - old, new).
        return false;
    case KeyToken::Form::slider:
    case KeyToken::Form::padDown:
    case KeyToken::Form::padUp:
    case KeyToken::Form::pad:
        // The slider and pad handlers come with the panel input and the pads.
        return false;
    }
    return false;
}

}  // namespace orvl

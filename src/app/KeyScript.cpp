/*
 * Turns short text tokens into front panel calls, so that a script or a remote client can work the
 * panel without hardware. parse sorts a token into a plain word, a pad, a slider or a knob form
 * without touching the panel, and one carries out the result on a PanelApp, or on ScriptCalls for
 * the few actions that have no button. Plain words come from a single table that parsing, running
 * and listing share. The knob positions are the only state kept from one token to the next.
 */
#include "app/KeyScript.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

#include "platform/PanelInput.h"

namespace orvl {

namespace {

// The plain words in the order they are matched, each with the calls of its control.
using Action = std::function<void(PanelApp&, ScriptCalls&)>;

// Makes an action for calls with at most one argument, which is fixed when the table is built:
// "plus" and "minus" are the same call with 1 and -1.
Action press(PanelCall c, int argument = 0) {
    return [c, argument](PanelApp& panel, ScriptCalls&) { panel.call(c, argument, 0); };
}

// One maker for three kinds of token: "f1" presses and releases, "f1d" only presses and "f1u" only
// releases. The separate halves let a script hold a key while other tokens run.
Action softKey(int k, bool down, bool up) {
    return [k, down, up](PanelApp& panel, ScriptCalls&) {
        if (down)
            panel.call(PanelCall::onSoftKey, k, 0);
        if (up)
            panel.call(PanelCall::onSoftKeyUp, k, 0);
    };
}

// A button's press and release as the three tokens "x", "xdown" and "xup".
std::array<std::pair<char const*, Action>, 3> button(char const* both, char const* down, char const* up,
                                                     PanelCall pressCall, PanelCall releaseCall) {
    // The joined form sends the press and the release back to back, in that order, so it can't
    // stand for a long hold; that takes the down and up tokens with time between them.
    return {{{both,
              [pressCall, releaseCall](PanelApp& panel, ScriptCalls&) {
                  panel.call(pressCall, 0, 0);
                  panel.call(releaseCall, 0, 0);
              }},
             {down, press(pressCall)},
             {up, press(releaseCall)}}};
}

// The table is built on the first call and never changed after that. Its order is also the order
// in which plainWords lists the words, so a word added here can be parsed, run and listed without
// further changes.
std::vector<std::pair<char const*, Action>> const& words() {
    using C = PanelCall;
    static std::vector<std::pair<char const*, Action>> const table = [] {
        std::vector<std::pair<char const*, Action>> t = {
            {"up", [](PanelApp& panel, ScriptCalls&) { panel.onEncoder(1); }},
            {"down", [](PanelApp& panel, ScriptCalls&) { panel.onEncoder(-1); }},
            {"enter", press(C::onPush)},
            {"push", press(C::onPush)},
            {"lenter", press(C::onPushLong)},
            {"encdown", [](PanelApp& panel, ScriptCalls& calls) { panel.pushPressed(calls.millis()); }},
            {"encup",
             [](PanelApp& panel, ScriptCalls&) {
                 if (!panel.pushReleased())  // a turn while held took the place of the push
                     panel.call(C::onPush, 0, 0);
             }},
            {"f1", softKey(0, true, true)},   {"f2", softKey(1, true, true)},   {"f3", softKey(2, true, true)},
            {"f1d", softKey(0, true, false)}, {"f2d", softKey(1, true, false)}, {"f3d", softKey(2, true, false)},
            {"f1u", softKey(0, false, true)}, {"f2u", softKey(1, false, true)}, {"f3u", softKey(2, false, true)},
            {"plus", press(C::onStep, 1)},
            {"minus", press(C::onStep, -1)},
        };
        auto add = [&t](auto const& three) { t.insert(t.end(), three.begin(), three.end()); };
        add(button("bank", "bankdown", "bankup", C::onPadBank, C::onPadBankUp));
        add(button("seq", "seqdown", "sequp", C::onSeq, C::onSeqUp));
        add(button("tap", "tapdown", "tapup", C::tapDown, C::tapUp));
        add(button("mute", "mutedown", "muteup", C::onMuteDown, C::onMuteUp));
        add(button("noterepeat", "nrdown", "nrup", C::onNoteRepeatDown, C::onNoteRepeatUp));
        add(button("erase", "erasedown", "eraseup", C::onErase, C::onEraseUp));
        std::vector<std::pair<char const*, Action>> const rest = {
            {"shifton", press(C::setShift, 1)},
            {"shiftoff", press(C::setShift, 0)},
            {"play", press(C::transportPlay)},
            {"stop", press(C::transportStop)},
            {"rec", press(C::onSeqRecordButton)},
            {"sample", press(C::onSampleButton)},
            {"chop", press(C::onChopButton)},
        };
        t.insert(t.end(), rest.begin(), rest.end());
        add(button("loop", "loopdown", "loopup", C::onLoopButton, C::onLoopUp));
        std::vector<std::pair<char const*, Action>> const last = {
            {"levels", press(C::onSixteenLevels)},
            {"srec", press(C::onSampleRecordButton)},
            {"knobfx", press(C::onKnobFx)},
            {"padfx", press(C::onPadFx)},
            {"sselect", press(C::openSampleSelect)},
            {"power", press(C::onPowerButton)},
            {"ssave", [](PanelApp&, ScriptCalls& calls) { calls.openSavePick(); }},
            {"back", [](PanelApp&, ScriptCalls& calls) { calls.back(); }},
            {"tempo", [](PanelApp&, ScriptCalls& calls) { calls.openTempo(); }},
        };
        t.insert(t.end(), last.begin(), last.end());
        return t;
    }();
    return table;
}

// The decimal integer at the start of s (leading blanks and one sign allowed),
// 0 when it begins with no digit; saturates instead of overflowing.
long leadingNumber(std::string const& s, std::size_t from, bool& digits) {
    // For example " -12x" gives -12: blanks are skipped, one sign is taken and reading stops at
    // the first other character. digits tells a real 0 from text without a number.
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
        // Limited after each digit, so a very long number stays at INT_MAX instead of growing
        // until it overflows.
        n = std::min<long>(n * 10 + (s[i] - '0'), INT_MAX);
    }
    return negative ? -n : n;
}

}  // namespace

// Splits what follows a pad prefix: "5:90" is pad 5 at velocity 90, and "5" alone has velocity
// 100. Velocity is held to 1-127, so "5:200" gives 127 and "5:" gives 1. Text without a leading
// digit gives pad 0, which parse refuses.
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

// '=' sets the position, '+' adds, and any other operator subtracts. The result is held to 0-127:
// from 120, '+' with 10 gives 127.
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

// Whole words are tried before the forms with numbers. Otherwise "padfx" would be caught by the
// "pad" prefix and refused for having no pad number.
KeyToken KeyScript::parse(std::string const& token) {
    KeyToken k;
    for (auto const& [word, action] : words())
        if (token == word) {
            k.form = KeyToken::Form::word;
            k.word = token;
            return k;
        }
    bool digits = false;
    // Needs a digit right after "sl". The value is held to 0-127, so "sl200" means 127, and text
    // after the digits is ignored.
    if (token.size() > 2 && token.compare(0, 2, "sl") == 0 && std::isdigit(static_cast<unsigned char>(token[2]))) {
        k.form = KeyToken::Form::slider;
        k.value = static_cast<int>(std::clamp<long>(leadingNumber(token, 2, digits), 0, 127));
        return k;
    }
    struct PadForm {
        char const* prefix;
        KeyToken::Form form;
    };
    // The longer prefixes come first, since "pad" also fits the start of "paddown5"; that would
    // leave "down5", which has no leading number, and the token would be refused.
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
        // "k2-10" is knob 2, operator '-', number 10. The number isn't limited here, because its
        // effect depends on the knob's position, which only one knows.
        k.form = KeyToken::Form::knob;
        k.knob = token[1] - '0';
        k.op = token[2];
        k.value = static_cast<int>(leadingNumber(token, 3, digits));
        return k;
    }
    return {};
}

// Returns false for a token it can't read, without having called the panel. A token that is
// understood is carried out before this returns.
bool KeyScript::one(PanelApp& panel, ScriptCalls& calls, std::string const& token) {
    KeyToken const k = parse(token);
    switch (k.form) {
    case KeyToken::Form::none:
        return false;
    case KeyToken::Form::word:
        // The parsed token carries the word and not its action, so the action is looked up again
        // in the same table.
        for (auto const& [word, action] : words())
            if (k.word == word) {
                action(panel, calls);
                return true;
            }
        return false;
    case KeyToken::Form::knob: {
        // A reference into the kept positions, so the next token for this knob starts from the new
        // one. The panel is sent the change that really took place: "k0+10" at 120 reports a
        // change of 7 and position 127.
        int& position = knobs[static_cast<std::size_t>(k.knob)];
        int const old = position;
        position = knobTarget(old, k.op, k.value);
        panel.onKnob(k.knob, position - old, position);
        return true;
    }
    case KeyToken::Form::slider:
        // The slider goes through the knob call as number 3, after knobs 0 to 2. Its change is
        // given as 0, because no earlier slider position is kept here.
        panel.onKnob(3, 0, k.value);
        return true;
    case KeyToken::Form::padDown:
        // Pads are numbered 1 to 16 in the text and 0 to 15 in the panel calls; parse has already
        // refused numbers outside that range.
        panel.padDown(k.value - 1, k.velocity, false, 0);
        return true;
    case KeyToken::Form::padUp:
        panel.padUp(k.value - 1, false);
        return true;
    case KeyToken::Form::pad:
        // A tap without any time between press and release; a held pad needs "paddown" and "padup"
        // as separate tokens.
        panel.padDown(k.value - 1, k.velocity, false, 0);
        panel.padUp(k.value - 1, false);
        return true;
    }
    return false;
}

}  // namespace orvl

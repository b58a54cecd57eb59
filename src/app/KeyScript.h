#pragma once
// Key scripts: text tokens that drive the App as the front panel would, through
// the panel's own calls, queued by the remote server and run one at a time on
// the main thread.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace orvl {

class PanelApp;

// What a script asks for that no control of the panel does.
class ScriptCalls {
public:
    virtual ~ScriptCalls() = default;
    virtual void back() = 0;  // the top screen closes, unless a modal one is up
    virtual void openTempo() = 0;
    virtual void openSavePick() = 0;
    virtual std::uint32_t millis() = 0;  // the counter the push's hold is timed on
};

// One token, read but not yet run.
struct KeyToken {
    enum class Form { none, word, slider, padDown, padUp, pad, knob };
    Form form = Form::none;
    std::string word;  // a plain word
    int value = 0;     // slider value, pad number (1..16) or the knob's number
    int velocity = 100;
    int knob = 0;
    char op = 0;  // '=', '+' or '-'

    bool operator==(KeyToken const&) const = default;
};

class KeyScript {
public:
    // Runs one token; true when it was understood and acted on.
    bool one(PanelApp& panel, ScriptCalls& calls, std::string const& token);

    // The pad number at the start of the text (0 when none) and the velocity
    // after the first ":" (100 when none), clamped to 1..127.
    static void padArgs(std::string const& text, int& pad, int& velocity);
    // What a token says; Form::none for anything that is not a token.
    static KeyToken parse(std::string const& token);
    // A "k" token's new position for a knob now at `position`.
    static int knobTarget(int position, char op, int number);
    // The plain words, in the order they are matched.
    static std::vector<std::string> plainWords();

    std::array<int, 3> knobs{64, 64, 64};  // the script's own knob positions
};

}  // namespace orvl

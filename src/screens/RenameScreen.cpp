/*
 * Edits a fixed-width name in one of two modes picked at construction: the encoder walks through a
 * character set, or the pads act as a phone keypad. A pad press records an undo snapshot, then
 * goes to the typer, which writes straight into the screen's name field. A letter that can still
 * cycle stays pending under the cursor until another key, a screen action or the tick's timeout
 * commits it. Case mode and caps live outside the screen, behind t9Case() and nameCaps(). DO IT
 * checks the trimmed name, pops the screen and only then hands the name on.
 */
#include "screens/RenameScreen.h"

#include <algorithm>
#include <cmath>

#include <juce_graphics/juce_graphics.h>

#include "screens/ScreenHost.h"
#include "ui/Bands.h"
#include "ui/Dialog.h"
#include "ui/Fonts.h"
#include "ui/TextFit.h"
#include "ui/Theme.h"

namespace orvl {

namespace {

char lowered(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char raised(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The key's characters that the name may hold, in order.
std::string typable(T9Key const& key, std::string const& charset) {
    std::string out;
    for (char c : key.text)
        if (inCharset(c, charset)) out += c;
    // An empty result makes press() ignore the key and keyUsable() report it as unusable.
    return out;
}

// The pad lights use both shades; draw() takes only bright and fades it for idle keys.
struct KeyColour {
    PadColor bright, dim;
};

KeyColour colourOf(T9Key::Kind kind) {
    switch (kind) {
        case T9Key::clear:
        case T9Key::del: return {{255, 0, 0}, {56, 0, 0}};
        case T9Key::chars: return {{160, 255, 40}, {35, 56, 8}};
        case T9Key::space: return {{255, 160, 0}, {56, 35, 0}};
        case T9Key::caseKey:
        case T9Key::set: return {{150, 0, 255}, {33, 0, 56}};
        case T9Key::next: return {{0, 90, 255}, {0, 19, 56}};
        case T9Key::none: break;
    }
    return {};
}

}  // namespace

// Pads count from the bottom left, so 12 to 15 are the top row and the digits read 1 2 3 downwards
// as on a phone. The right column (15, 11, 7, 3) does the same job in each set, while pad 12
// clears only outside the digits.
T9Key t9Key(int pad, T9Set set) {
    bool const digits = set == T9Set::digits, symbols = set == T9Set::symbols;
    auto chars = [](char const* s) { return T9Key{T9Key::chars, s}; };
    switch (pad) {
        case 12: return digits ? chars("1") : T9Key{T9Key::clear, {}};
        case 13: return chars(digits ? "2" : symbols ? "#" : "abc");
        case 14: return chars(digits ? "3" : symbols ? "-" : "def");
        case 15: return {T9Key::del, {}};
        case 8: return chars(digits ? "4" : symbols ? "_" : "ghi");
        case 9: return chars(digits ? "5" : symbols ? "." : "jkl");
        case 10: return chars(digits ? "6" : symbols ? "!" : "mno");
        case 11: return {T9Key::next, {}};
        case 4: return chars(digits ? "7" : symbols ? "&" : "pqrs");
        case 5: return chars(digits ? "8" : symbols ? "+" : "tuv");
        case 6: return chars(digits ? "9" : symbols ? "@" : "wxyz");
        case 7: return {T9Key::set, {}};
        case 0:
        case 1:
        case 2: return digits ? chars("0") : T9Key{T9Key::space, {}};
        case 3: return {T9Key::caseKey, {}};
        default: return {};
    }
}

// --- keypad ------------------------------------------------------------------

void T9Typer::advance() { name_->cursor = std::min(name_->maxLength - 1, std::max(0, name_->cursor + 1)); }

// The letter is already in the text, so committing only ends the cycling and moves on. With
// nothing pending it does nothing, which lets callers run it unconditionally. In the last column
// the cursor stays put.
void T9Typer::commit() {
    if (pending < 0) return;
    pending = -1;
    advance();
}

// Mode 1 is capitals, 2 is small letters, and 0 capitalises the first column and whatever follows
// a space: at cursor 3 of "ab cd" the answer is true.
bool T9Typer::capsForCase() const {
    switch (t9Case()) {
        case 1: return true;
        case 2: return false;
        default:
            return name_->cursor == 0 || name_->text[static_cast<std::size_t>(name_->cursor - 1)] == ' ';
    }
}

// Steps the mode 0, 1, 2 and back to 0. A pending letter is recased in place and stays pending
// with its tap time unchanged, unless the character set lacks the other case.
void T9Typer::shift() {
    t9Case() = (t9Case() + 1) % 3;
    bool const caps = capsForCase();
    if (pending >= 0) {
        nameCaps() = caps;
        char const at = name_->text[static_cast<std::size_t>(name_->cursor)];
        char const cased = caps ? raised(at) : lowered(at);
        if (inCharset(cased, *name_->allowed)) {
            name_->text[static_cast<std::size_t>(name_->cursor)] = cased;
            name_->typed = cased;
        }
    }
    if (t9CaseChanged()) t9CaseChanged()();
}

void T9Typer::press(int pad, unsigned int nowMs) {
    T9Key const key = t9Key(pad, set);
    std::string& text = name_->text;
    // Holds only until a commit moves the cursor, so the chars case reads the cursor again after
    // committing.
    std::size_t const at = static_cast<std::size_t>(name_->cursor);
    switch (key.kind) {
        case T9Key::space:
            commit();
            if (inCharset(' ', *name_->allowed)) {
                name_->put(' ');
                advance();
            }
            break;
        case T9Key::del:
            // With nothing pending, the character before the cursor goes and a space at the end
            // keeps the width: "abc  " at cursor 3 becomes "ab   " at cursor 2. A pending letter
            // is instead swapped back for the character it covered.
            if (pending < 0) {
                if (name_->cursor > 0) {
                    --name_->cursor;
                    text.erase(static_cast<std::size_t>(name_->cursor), 1);
                    text.push_back(' ');
                }
            } else {
                text[at] = saved;
                pending = -1;
            }
            break;
        case T9Key::chars: {
            std::string const choices = typable(key, *name_->allowed);
            if (choices.empty()) break;
            int const n = static_cast<int>(choices.size());
            // The window runs from the latest tap: on "abc", presses at 0, 400 and 900 ms give a,
            // b, c, and one at 1899 gives a again. Unsigned subtraction keeps the difference right
            // when the millisecond counter wraps.
            if (pending == pad && n >= 2 && nowMs - lastTime < kTapMs) {
                tapIndex = (tapIndex + 1) % n;
                nameCaps() = capsForCase();
                name_->put(choices[static_cast<std::size_t>(tapIndex)]);
                lastTime = nowMs;
                break;
            }
            // The previous letter must be committed before saving, so that the saved character
            // comes from the new column and DEL restores the right one.
            commit();
            saved = text[static_cast<std::size_t>(name_->cursor)];
            tapIndex = 0;
            nameCaps() = capsForCase();
            name_->put(choices[0]);
            // A single choice has nothing to cycle through, so digits move on at once, as does a
            // letter key that the character set cuts down to one character.
            if (n == 1) {
                advance();
            } else {
                pending = pad;
                lastTime = nowMs;
            }
            break;
        }
        case T9Key::clear:
            pending = -1;
            text.assign(text.size(), ' ');
            name_->cursor = 0;
            break;
        case T9Key::set:
            // Committing first matters because tapIndex counts into the old set's characters; the
            // same pad would otherwise go on cycling in the new set.
            commit();
            set = set == T9Set::letters ? T9Set::digits : set == T9Set::digits ? T9Set::symbols : T9Set::letters;
            break;
        case T9Key::next:
            // A commit already advances, so either branch moves at most one column.
            if (pending < 0)
                advance();
            else
                commit();
            break;
        case T9Key::caseKey: shift(); break;
        case T9Key::none: break;
    }
}

// --- the screen --------------------------------------------------------------

RenameScreenA::RenameScreenA(NavHost& nav, PanelHost& panel, std::string screenTitle, std::string text,
                             std::function<void(std::string const&)> done, std::string const& charset,
                             std::function<std::string(std::string const&)> nameCheck, int maxLength)
    : title(std::move(screenTitle)),
      charset_(charset),
      name(std::move(text), false, maxLength, charset_),
      onDone(std::move(done)),
      check(std::move(nameCheck)),
      padMode(textInputMode() == 1),
      typer(name),
      nav_(nav),
      panel_(panel) {
    // Pad typing starts behind the existing text: 4 used columns of 16 put the cursor at 4, a full
    // 16 at 15.
    if (padMode) name.cursor = std::min(name.maxLength - 1, name.view().used);
}

// Runs before an edit, so a snapshot holds the state to return to. Text equal to the newest
// snapshot is not stored again, so cursor moves alone add no undo steps. A stored snapshot empties
// the redo list.
void RenameScreenA::keep() {
    NameSnapshot s{name.trimmedName(), name.cursor};
    if (undoList.empty() || undoList.back().text != s.text) {
        undoList.push_back(std::move(s));
        redoList.clear();
    }
    if (undoList.size() > kMaxUndo) undoList.erase(undoList.begin());
}

void RenameScreenA::moveCursor(int d) { name.cursor = std::clamp(name.cursor + d, 0, name.maxLength - 1); }

// On the keypad the encoder moves the cursor; otherwise it changes the character under it.
void RenameScreenA::encoder(int d) {
    if (padMode) {
        typer.commit();
        moveCursor(d);
        return;
    }
    keep();
    if (d == 0) return;
    char const c = name.typed != 0 ? name.typed : name.text[static_cast<std::size_t>(name.cursor)];
    // Looking up the small letter finds a capital B at b's place. From index 1 of "abc", a turn of
    // +5 stops at 2; a character not in the set counts as index 0.
    std::size_t const found = charset_.find(lowered(c));
    int const last = static_cast<int>(charset_.size()) - 1;
    // An empty set would give the clamp below an upper bound under its lower one.
    if (last < 0) return;
    int const to = std::clamp(found == std::string::npos ? d : static_cast<int>(found) + d, 0, last);
    name.put(charset_[static_cast<std::size_t>(to)]);
}

// A pending letter in column 2 is committed first, moving the cursor to 3, so a step of +1 ends at
// 4. Returning true keeps the step from also reaching the host as an encoder turn.
bool RenameScreenA::step(int d) {
    typer.commit();
    moveCursor(d);
    return true;
}

// Outside pad mode the old caps state, not the letter, sets the direction, so a letter already in
// the new case stays as it is. The cursor moves on even over a non-letter.
void RenameScreenA::flipNameCase() {
    if (padMode) {
        typer.shift();
        return;
    }
    keep();
    bool const wasCaps = nameCaps();
    nameCaps() = !wasCaps;
    char& at = name.text[static_cast<std::size_t>(name.cursor)];
    if (wasCaps && at >= 'A' && at <= 'Z') at = lowered(at);
    else if (!wasCaps && at >= 'a' && at <= 'z') at = raised(at);
    moveCursor(1);
}

void RenameScreenA::eraseName(bool all) {
    typer.commit();
    keep();
    if (all) {
        name.text.assign(name.text.size(), ' ');
        name.cursor = 0;
        return;
    }
    // Takes the character under the cursor, unlike the keypad's DEL: "abcd" at cursor 1 becomes
    // "acd ".
    name.text.erase(static_cast<std::size_t>(name.cursor), 1);
    name.text.push_back(' ');
}

// Moves one snapshot between the two lists. With undo holding "" and "a" and "ab" on screen, an
// undo shows "a", leaves "" to undo and puts "ab" on the redo list.
bool RenameScreenA::undoStep(bool redo) {
    typer.commit();
    std::vector<NameSnapshot>& from = redo ? redoList : undoList;
    std::vector<NameSnapshot>& to = redo ? undoList : redoList;
    // Snapshots equal to the present text come from presses that changed nothing; dropping them
    // makes each undo show a change.
    std::string const now = name.trimmedName();
    while (!from.empty() && from.back().text == now) from.pop_back();
    if (!from.empty()) {
        to.push_back({now, name.cursor});
        NameSnapshot const s = std::move(from.back());
        from.pop_back();
        // Snapshots hold trimmed text, so the field is blanked at full width before the restored
        // name goes in.
        name.text.assign(name.text.size(), ' ');
        setNameText(name.text, s.text, charset_);
        // encoder() prefers a non-zero typed over the text, so a leftover would make the next turn
        // start from the wrong character.
        name.typed = 0;
        name.cursor = std::clamp(s.cursor, 0, name.maxLength - 1);
    }
    return true;
}

// Key 0 cancels and key 2 confirms; others are ignored. An empty name is refused without a message
// unless allowEmpty is set.
void RenameScreenA::softKey(int key, bool) {
    if (key == 0) {
        nav_.popScreen();
        return;
    }
    if (key != 2) return;
    typer.commit();
    std::string const n = name.trimmedName();
    if (n.empty() && !allowEmpty) return;
    // Copied first: popScreen deletes this screen.
    auto const done = onDone;
    // The check returns the reason for a refusal, or an empty string to accept. It runs before the
    // pop so that a refused name stays open for correction.
    if (check) {
        if (std::string const refusal = check(n); !refusal.empty()) {
            nav_.showMessage(title, refusal);
            return;
        }
    }
    // From here only the locals n and done may be used. The callback runs last and finds this
    // screen already off the stack.
    nav_.popScreen();
    if (done) done(n);
}

void RenameScreenA::pad(int p) {
    if (!padMode) return;
    now_ = panel_.millis();
    keep();
    // Folds pads of any bank onto the 16 keys, negative numbers included: 37 becomes 5 and -1
    // becomes 15.
    int const pad = ((p % 16) + 16) % 16;
    typer.press(pad, now_);
    pressTime[static_cast<std::size_t>(pad)] = now_;
}

void RenameScreenA::tick() {
    now_ = panel_.millis();
    // The exact complement of the test in press(): at 1000 ms a tap no longer cycles and the
    // letter is committed.
    if (padMode && typer.pending >= 0 && now_ - typer.lastTime >= T9Typer::kTapMs) typer.commit();
}

bool RenameScreenA::animating() const {
    if (!padMode) return false;
    if (typer.pending >= 0) return true;
    // Zero means never pressed. The 240 ms outlast the 179 ms of brightness in keyBright(),
    // leaving time to draw the key dim again.
    for (std::uint32_t t : pressTime)
        if (t != 0 && now_ - t < 240) return true;
    return false;
}

bool RenameScreenA::keyUsable(int pad) const {
    T9Key const key = t9Key(pad, typer.set);
    if (key.kind == T9Key::none) return false;
    return key.kind != T9Key::chars || !typable(key, charset_).empty();
}

// The pad must be 0 to 15, as it indexes pressTime unfolded. The case key also stays bright in
// modes 0 and 1.
bool RenameScreenA::keyBright(int pad) const {
    std::uint32_t const t = pressTime[static_cast<std::size_t>(pad)];
    if (t != 0 && now_ - t <= 179) return true;
    if (typer.pending == pad) return true;
    return t9Key(pad, typer.set).kind == T9Key::caseKey && t9Case() != 2;
}

bool RenameScreenA::padLeds(std::array<PadColor, 16>& leds, int) const {
    if (!padMode) return false;
    for (int i = 0; i < 16; ++i) {
        if (!keyUsable(i)) {
            leds[static_cast<std::size_t>(i)] = {};
            continue;
        }
        KeyColour const c = colourOf(t9Key(i, typer.set).kind);
        leds[static_cast<std::size_t>(i)] = keyBright(i) ? c.bright : c.dim;
    }
    return true;
}

void RenameScreenA::draw(juce::Graphics& g, int w, int h, bool, bool) {
    Theme const& t = theme();
    ProjectSaveView const v = name.view();
    g.fillAll(t.base);
    std::array<SoftKey, 3> keys;
    keys[0].text = "CANCEL";
    keys[2].text = "DO IT";
    // Dims DO IT in the same case in which softKey() ignores it.
    keys[2].dim = v.trimmed.empty() && !allowEmpty;
    drawSoftKeyBand(g, w, keys);

    g.setColour(t.text);
    g.setFont(juce::Font(kFontValue, juce::Font::bold));
    drawTextFitted(g, utf8(title), 8, 28, w - 16, 26, juce::Justification::centredLeft, 1);

    g.setColour(t.inset);
    g.fillRect(4, 56, w - 8, 34);
    g.setColour(t.accent);
    g.drawRect(4, 56, w - 8, 34, 1);

    juce::Font const mono(juce::Font("Chivo Mono", kFontNow, juce::Font::plain));
    g.setFont(mono);
    int const cw = static_cast<int>(std::ceil(mono.getStringWidthFloat("0")));
    int const k = cw > 0 ? std::max(1, (w - 20) / cw) : 1;
    // One past the last column worth showing, with a blank after the text or the cursor. The
    // window centres on the cursor but stops there: for 10 visible columns, 14 used and cursor 12,
    // a is 15 and first is 5.
    int const a = v.cursor < v.used ? v.used + 1 : v.cursor + 2;
    int const first = std::max(0, std::min(a - k, v.cursor - k / 2));
    // Centres the glyphs on y 73, the middle of both the frame and the cursor cell.
    int const baseline = 59 + static_cast<int>(std::lround((28 + mono.getAscent() - mono.getDescent()) / 2));
    for (int i = first, drawn = 0; drawn < k && i < static_cast<int>(v.text.size()); ++i, ++drawn) {
        int const x = 10 + (i - first) * cw;
        char const c = v.text[static_cast<std::size_t>(i)];
        if (i == v.cursor) {
            g.setColour(t.accent);
            g.fillRect(x, 60, cw, 26);
            g.setColour(t.accent.contrasting(1.0f));
        } else {
            g.setColour(c == ' ' ? t.textDim.withAlpha(0.35f) : t.accent);
        }
        // Going through unsigned char keeps bytes above 127 from turning negative.
        g.drawSingleLineText(juce::String::charToString(static_cast<juce::juce_wchar>(static_cast<unsigned char>(c))),
                             x + cw / 2, baseline, juce::Justification::horizontallyCentred);
    }

    CharRowRequest& request = charRowRequest();
    request.active = true;
    request.top = 90;
    request.charset = charset_;
    request.current = v.current;

    g.setColour(t.accent.withAlpha(0.6f));
    // Small marks show that the name runs on beyond the left or right edge of the window.
    if (first > 0) g.fillRect(7, 71, 2, 4);
    if (first + k < std::max(v.used, v.cursor + 1)) g.fillRect(cw * k + 11, 71, 2, 4);

    if (!padMode) {
        request.top = 96;
        return;
    }
    request.hidden = true;
    int const cw4 = w / 4, ch4 = (h - 99) / 4;
    // The opposite of capsForCase(), so the letter keys are labelled in the case that the next
    // press types.
    bool const smallNext =
        t9Case() == 2 || (t9Case() == 0 && v.cursor > 0 && v.text[static_cast<std::size_t>(v.cursor - 1)] != ' ');
    for (int j = 0; j < 16; ++j) {
        T9Key const key = t9Key(j, typer.set);
        // Row 3 - j / 4 puts pad 0 at the bottom left, matching the physical pads.
        int const x = (j % 4) * cw4 + 2, y = (3 - j / 4) * ch4 + 97;
        bool const usable = keyUsable(j), bright = usable && keyBright(j);
        PadColor const pc = colourOf(key.kind).bright;
        juce::Colour const c = usable ? juce::Colour(pc.red, pc.green, pc.blue) : t.line;
        juce::Rectangle<float> const box(static_cast<float>(x), static_cast<float>(y), static_cast<float>(cw4 - 4),
                                         static_cast<float>(ch4 - 2));
        g.setColour(usable && !bright ? c.withAlpha(0.18f) : c);
        g.fillRoundedRectangle(box, 3.0f);
        g.setColour(c);
        g.drawRoundedRectangle(box.reduced(0.5f), 3.0f, 1.0f);
        std::string label;
        switch (key.kind) {
            case T9Key::space: label = "SPACE"; break;
            case T9Key::clear: label = "CLR"; break;
            case T9Key::del: label = "DEL"; break;
            case T9Key::chars:
                for (char ch : key.text) label += typer.set == T9Set::letters && smallNext ? ch : raised(ch);
                break;
            // This label names the mode in force, while the set key's label names the set that its
            // next press brings.
            case T9Key::caseKey: label = t9Case() == 1 ? "AA" : t9Case() == 2 ? "aa" : "Aa"; break;
            case T9Key::set:
                label = typer.set == T9Set::letters ? "123" : typer.set == T9Set::digits ? "#+-" : "ABC";
                break;
            case T9Key::next: label = "\xe2\x86\x92"; break;
            case T9Key::none: break;
        }
        g.setColour(bright ? t.base : usable ? t.text : t.line);
        g.setFont(juce::Font(kFontLabel, juce::Font::bold));
        drawTextFitted(g, utf8(label), (j % 4) * cw4 + 4, y, cw4 - 8, ch4 - 2, juce::Justification::centred, 1);
    }
}

}  // namespace orvl

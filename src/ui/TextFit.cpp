/*
 * Shrinks, draws and logs text that may be too wide for its box, and turns capitals into display
 * case. The drawing functions log first and then draw, and the log measures with the font set in
 * the graphics context, so that font must be set before. The case functions share one word
 * splitter and differ in their separators and in the abbreviations they keep. The log's label and
 * its list of cuts are shared by all callers.
 */
#include "ui/TextFit.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ui/Fonts.h"

namespace orvl {

std::string& fitTextWhere() {
    static std::string where;
    return where;
}

std::vector<std::string>& fitTextCuts() {
    static std::vector<std::string> cuts;
    return cuts;
}

namespace {

// Opened on first use and kept for the whole run.
std::FILE* fitLog() {
    // The variable is read once, so a later change has no effect. Unset, empty or a path that
    // cannot be opened all give null, which turns logging off.
    static std::FILE* const log = [] {
        char const* path = std::getenv("ORVL_FIT_LOG");
        return path != nullptr && path[0] != '\0' ? std::fopen(path, "a") : nullptr;
    }();
    return log;
}

float lineWidth(juce::Font const& font, juce::String const& text) {
    juce::GlyphArrangement ga;
    ga.addLineOfText(font, text, 0.0f, 0.0f);
    // Glyph 0 with count -1 takes in the whole line, and true counts the spaces too.
    return ga.getBoundingBox(0, -1, true).getWidth();
}

bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return isUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

bool inList(std::string const& w, char const* const* list, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (w == list[i]) return true;
    return false;
}

// The lists differ by place: EQ stays as it is in a page title but becomes Eq in a dialog title.
// Matching is exact, on the whole word.
constexpr char const* kDialogKeep[] = {"MIDI", "USB", "SD", "FX", "BPM", "TC", "MPC", "CLAP",
                                       "OK",   "L",   "R",  "LR", "XPJ", "WAV", "MTC"};
constexpr char const* kPageKeep[] = {"ID", "CC", "EQ", "AD", "TC", "FX", "LFO", "BPM", "AHDS", "PPQN", "MIDI", "Q-LINK",
                                     "Q-LINKS"};
constexpr char const* kLabelKeep[] = {
    "MIDI", "USB", "SD",  "FX",  "BPM", "TC",  "MPC", "CLAP", "OK",  "L",   "R",  "LR",  "XPJ", "WAV", "MTC",
    "LFO",  "Q-LINK", "Q-LINKS", "PPQN", "CC", "ID", "EQ", "AHDS", "AD", "ADSR", "CPU", "RAM", "UI", "DC", "HP",
    "LP",   "BP",  "MS",  "SPL", "MPE", "AU",  "VST", "PGM", "HPF", "LPF", "BPF", "LF",  "HF",  "MF",  "LMF",
    "HMF",  "GR",  "FM",  "AM",  "VCF", "VCA", "EG",  "PW",  "Q",   "OSC", "SR",  "ER"};
static_assert(std::size(kDialogKeep) == 15 && std::size(kPageKeep) == 13 && std::size(kLabelKeep) == 57);

// Splits at the separators, copying them, and maps each word.
template <typename F>
std::string byWords(std::string const& s, char const* separators, F&& word) {
    std::string out, w;
    for (char c : s) {
        // strchr also finds the string's closing zero, so a zero byte has to be ruled out first.
        if (c != '\0' && std::strchr(separators, c) != nullptr) {
            out += word(w);
            w.clear();
            out += c;
        } else {
            w += c;
        }
    }
    // The last word has no separator after it. Empty words are mapped too, as between two spaces,
    // so the callbacks must cope with them.
    out += word(w);
    return out;
}

bool hasLower(std::string const& s) {
    for (char c : s)
        if (isLower(c)) return true;
    return false;
}
bool hasDigit(std::string const& s) {
    for (char c : s)
        if (isDigit(c)) return true;
    return false;
}

}  // namespace

juce::Font fontToFit(juce::Font font, juce::String const& text, int width) {
    // Captures the font by reference, so each pass of the loops measures the newly lowered one.
    auto const tooWide = [&] { return lineWidth(font, text) > static_cast<float>(width); };
    if (activePixelFont() == 1) {
        while (font.getHeight() > 9.0f && tooWide()) {
            // Subtracting 1 first makes an exact multiple step down: 27 gives 2 rows or 18, and 18
            // gives 1 row or 9. A height between, such as 20, drops to 18.
            float const rows = std::floor((font.getHeight() - 1.0f) / 9.0f);
            font = font.withHeight(std::max(9.0f, rows * 9.0f));
        }
    } else {
        while (font.getHeight() > kMinPluginText && tooWide())
            font = font.withHeight(std::max(kMinPluginText, font.getHeight() - 0.5f));
    }
    return font;
}

void fitTextResized(juce::Graphics& g, juce::String const& text, int x, int y, int w, int h, juce::Justification j,
                    juce::Font font) {
    if (lineWidth(font, text) > static_cast<float>(w)) {
        // The log reads the context's font, so the full-size font goes in before the shrink is
        // recorded.
        g.setFont(font);
        // A width of 1 makes practically every shrunk text count as too wide, so the shrink itself
        // gets logged.
        fitTextLog(g, "(resized) " + text, 1, 1);
        font = fontToFit(font, text, w);
    }
    g.setFont(font);
    // Logs a second time if the text is still too wide at the smallest size.
    fitTextLog(g, text, w, 1);
    g.drawFittedText(text, x, y, w, h, j, 1, 1.0f);
}

void drawTextFitted(juce::Graphics& g, juce::String const& text, int x, int y, int w, int h, juce::Justification j,
                    int lines) {
    fitTextLog(g, text, w, lines);
    g.drawFittedText(text, x, y, w, h, j, std::max(1, lines), 1.0f);
}

void fitTextLog(juce::Graphics const& g, juce::String const& text, int width, int lines) {
    // Without an open log nothing is measured, and the list of cuts stays empty as well.
    std::FILE* log = fitLog();
    if (log == nullptr || text.isEmpty() || width <= 0) return;
    int const measured = g.getCurrentFont().getStringWidth(text);
    // Compares against the lines' total width: 100 pixels on 2 lines let 190 pass. The wider type
    // keeps the product from overflowing.
    if (static_cast<long long>(width) * std::max(1, lines) >= measured) return;
    std::string const utf8 = text.toStdString();
    std::fprintf(log, "%s | %d/%d px | %d | %s\n", fitTextWhere().c_str(), measured, width, lines, utf8.c_str());
    std::fflush(log);
    fitTextCuts().push_back(fitTextWhere() + " | " + utf8);
}

namespace dlg {
std::string titleCase(std::string const& s) {
    // One small letter anywhere means the text is already in display case, and all of it is left
    // alone.
    if (hasLower(s)) return s;
    return byWords(s, " -/", [](std::string w) {
        // A word with a digit stays whole, so "MIDI PAD A01" becomes "MIDI Pad A01".
        if (inList(w, kDialogKeep, std::size(kDialogKeep)) || hasDigit(w)) return w;
        for (size_t i = 1; i < w.size(); ++i) w[i] = lower(w[i]);
        return w;
    });
}
}  // namespace dlg

namespace page {
std::string title(std::string const& s) {
    // The hyphen is no separator here, so Q-LINK meets the list as one word. Other words go on to
    // the dialog rule, which does split there: AUTO-SAVE becomes Auto-Save.
    return byWords(s, " /", [](std::string const& w) {
        return inList(w, kPageKeep, std::size(kPageKeep)) ? w : dlg::titleCase(w);
    });
}
}  // namespace page

std::string fieldLabelCase(std::string const& s) {
    // Small letters are tested word by word, so a mixed label still has its other words changed.
    return byWords(s, " (),./:>", [](std::string w) {
        if (inList(w, kLabelKeep, std::size(kLabelKeep)) || hasLower(w) || hasDigit(w)) return w;
        for (size_t i = 1; i < w.size(); ++i)
            if (w[i - 1] != '-') w[i] = lower(w[i]);
        return w;
    });
}

juce::String fieldLabelText(juce::String const& s) {
    // The bytes are UTF-8 and must be marked so, as a plain char pointer is read as ASCII. The
    // case change touches only A to Z, so longer characters pass through whole.
    return juce::String(juce::CharPointer_UTF8(fieldLabelCase(s.toStdString()).c_str()));
}

}  // namespace orvl

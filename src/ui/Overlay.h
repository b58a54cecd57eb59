#pragma once
// The model of every modal menu, question and message: a title, rows, three
// soft-key labels, the focused row and an editing flag. Plain values: the App
// copies a model whole when it calls back after closing it.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace juce {
class Graphics;
}

namespace orvl {

struct OverlayModel;

struct OverlayField {
    enum class Kind : std::int32_t { list = 0, number = 1, toggle = 2, text = 3, info = 4, pad = 5, padSet = 6 };

    std::string key;
    std::string label;
    std::string suffix;
    Kind kind = Kind::list;
    std::vector<bool> pads = std::vector<bool>(128, false);
    std::vector<std::string> options;
    std::int32_t index = 0;
    bool allowNone = true;
    std::int32_t value = 0;
    std::int32_t min = 0;
    std::int32_t max = 100;
    std::int32_t step = 1;
    bool on = false;
    std::string text;  // of a text or info row
    std::function<bool(OverlayModel const&)> shownWhen;
    std::function<void(OverlayModel&)> onLongPush;

    std::string displayValue() const;
};

struct OverlayModel {
    std::string title;
    std::vector<OverlayField> fields;
    std::array<std::string, 3> softKeys{"CANCEL", "", "DO IT"};
    std::int32_t choice = 0;  // 1 confirmed, 2 cancelled
    std::int32_t focus = 0;   // -1: none
    bool editing = false;

    std::vector<int> visibleIndices() const;
    void setFocusFirst();
    void moveFocus(int steps);
    void edit(int steps);
    int listIndex(std::string const& key) const;
    int intValue(std::string const& key) const;
};

// A line of text to read, not to edit.
OverlayField infoRow(std::string key, std::string text);
// A row choosing one of its options, the index kept among them.
OverlayField listRow(std::string key, std::string label, std::vector<std::string> options, int index);
// A row of text to edit (a name).
OverlayField textRow(std::string key, std::string label, std::string text);
// A row choosing a pad (0..127).
OverlayField padRow(std::string key, std::string label, int pad);
// A message or a question: lines of text under the title, the soft keys, the first line focused.
OverlayModel makeMessage(std::string title, std::vector<OverlayField> lines, std::array<std::string, 3> softKeys);
// A question of one line, answered CANCEL or okLabel.
OverlayModel makeConfirm(std::string title, std::string text, std::string okLabel);

// "A01" .. "H16"; the pad limited to 0..127.
std::string padName(int pad);

void drawOverlay(juce::Graphics& g, OverlayModel const& m, int w, int h);
void drawOverlayPage(juce::Graphics& g, OverlayModel const& m, int w, int h);

}  // namespace orvl

/*
 * Turns raw text into a name a save can use, and unpacks a name field's view for the shared row
 * painter.
 */
#include "screens/browse/SaveName.h"

#include <algorithm>

#include "ui/Dialog.h"

namespace orvl {

std::string fitSaveName(char const* text, std::size_t length, int maxLength) {
    std::string const name = filteredName(text ? std::string_view(text, length) : std::string_view(), nameCharset(),
                                          static_cast<std::size_t>(std::max(maxLength, 1)));
    // Trimming comes after the cut, so the result can be shorter than maxLength: "Kick 01" cut to
    // 5 is "Kick ", which becomes "Kick". Spaces alone give an empty name.
    std::size_t const first = name.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    std::size_t const last = name.find_last_not_of(' ');
    return name.substr(first, last - first + 1);
}

void drawNameRow(juce::Graphics& g, ProjectSaveNav const& field, FieldState state, char const* label, int y, int h,
                 int w) {
    ProjectSaveView const v = field.view();
    std::string const& shown = state == FieldState::editing ? v.text : v.trimmed;
    page::drawNameRow(g, label, shown, v.cursor, field.maxLength, v.current, field.allowed ? *field.allowed : nameCharset(),
                      state, y, h, w);
}

}  // namespace orvl

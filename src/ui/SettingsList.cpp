/*
 * Splits the rows into page title and list, then hands both to the page drawing.
 */
#include "ui/SettingsList.h"

namespace orvl::settings_detail {

void drawList(juce::Graphics& g, int w, int h, std::array<SoftKey, 3> const& keys, std::vector<SettingRow> const& rows,
              int cursor, bool editing) {
    if (rows.empty()) {
        page::drawListPage(g, w, h, keys, "", {}, -1, editing, RowCell(), 0, -1);
        return;
    }
    std::vector<SettingRow> const list(rows.begin() + 1, rows.end());
    // The heading has left the list, so cursor 3 becomes 2 and 0 becomes -1.
    page::drawListPage(g, w, h, keys, rows.front().label, list, cursor > 0 ? cursor - 1 : -1, editing, RowCell(), 0,
                       -1);
}

}  // namespace orvl::settings_detail

/*
 * Turns lists of parameter indices into an effect's control pages and cursor order, and draws such
 * lists as columns of dials. Pages follow the order of the hardware controls while the cursor
 * follows reading order, so the same section can yield two different sequences. The description
 * half and the drawing half share no state.
 */
#include "fx/stock/Faceplate.h"

#include "fx/stock/Pages.h"

namespace orvl::fx {

namespace acvplate {

namespace {

// The controls of one section: one row, or a first row of four beside a
// short second one, in row order; otherwise K1-K3 from each row, then the
// fourth of each on the slider and SHIFT + slider.
std::vector<std::uint32_t> items(Section const& s) {
    std::vector<std::uint32_t> out;
    // Stops at the end of a short row, so a row of three simply adds nothing for the slider.
    auto const add = [&](std::vector<std::int32_t> const& row, std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to && i < row.size(); ++i)
            out.push_back(static_cast<std::uint32_t>(row[i]));
    };
    if (s.rows.empty())
        return out;
    std::size_t const a = s.rows[0].size();
    std::size_t const b = s.rows.size() > 1 ? s.rows[1].size() : 0;
    if (s.rows.size() == 1 || (a >= 4 && b <= 2)) {
        for (auto const& row : s.rows)
            add(row, 0, row.size());
        return out;
    }
    // Rows {0, 1, 2, 3} and {4, 5, 6, 7} come out as 0, 1, 2, 4, 5, 6, 3, 7.
    add(s.rows[0], 0, 3);
    add(s.rows[1], 0, 3);
    add(s.rows[0], 3, 4);
    add(s.rows[1], 3, 4);
    return out;
}

}  // namespace

void layout(EffectDef& def, std::vector<Section> const& sections) {
    def.pages.clear();
    def.cursor.clear();
    for (Section const& s : sections) {
        def.pages.push_back({s.title, items(s)});
        for (auto const& row : s.rows)
            for (std::int32_t index : row)
                def.cursor.push_back(static_cast<std::uint32_t>(index));
    }
}

}  // namespace acvplate

namespace page {

void plateTitle(View const& view, std::string const& info) {
    std::string const name = view.effect ? view.effect->name : std::string();
    // Estimates the widths from the character counts: a name of 13 leaves room for an info of 16
    // (307), while 17 would need 316 and the info is dropped.
    bool const fits = 8 + 11 * name.size() + 12 + 9 * info.size() <= 312;
    view.title(name, fits ? info : std::string());
}

void faceplate(View const& view, std::vector<std::vector<std::int32_t>> const& banks,
               std::vector<std::pair<std::int32_t, std::string>> const& labels, float cellWidth,
               std::string const& info) {
    if (!view.fns)
        return;
    plateTitle(view, info);
    // Static so that the label pointer below has an empty string to refer to without building one
    // for each dial.
    static std::string const none;
    for (std::size_t c = 0; c < banks.size(); ++c) {
        float const x = 4.0f + static_cast<float>(c) * (cellWidth + 4.0f);
        // Entries past the fourth are not drawn; four cells of 32.5 from y = 28 end at 158.
        for (std::size_t i = 0; i < banks[c].size() && i < 4; ++i) {
            std::int32_t const index = banks[c][i];
            std::string const* label = &none;
            // The first matching entry wins when a parameter is listed twice.
            for (auto const& [param, text] : labels)
                if (param == index) {
                    label = &text;
                    break;
                }
            dial(view, x, 28.0f + 32.5f * static_cast<float>(i), cellWidth, 32.5f, index, *label);
        }
    }
}

}  // namespace page

}  // namespace orvl::fx

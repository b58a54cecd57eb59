/*
 * Runs a full-screen menu over an OverlayModel, whose "act" row decides which other rows show.
 * Encoder turns edit the model; the result reaches onDone either at each turn (live) or once, on
 * DO IT. While padsActive allows it, pads go to the shared PadGroups, which also supplies the LED
 * colours. The actions_detail helpers build the rows and keep the track list in step with the
 * chosen sequence.
 */
#include "screens/ActionsScreen.h"

#include <algorithm>

#include <juce_graphics/juce_graphics.h>

#include "screens/ScreenHost.h"
#include "ui/Bands.h"
#include "ui/Fonts.h"
#include "ui/TextFit.h"
#include "ui/Theme.h"

namespace orvl {

// Without single, a row goes from -1 through 0 to 7 and back to -1. With single, any marked row is
// cleared, whatever its colour.
void PadGroups::tap(int n) {
    if (n < 0 || n > 127) return;
    auto const i = static_cast<std::size_t>(n);
    if (!usable[i] || locked[i]) return;
    if (single)
        group[i] = group[i] < 0 ? 3 : -1;
    else
        group[i] = group[i] >= 7 ? -1 : static_cast<std::int8_t>(group[i] + 1);
}

// usable is tested before locked, so a locked row that isn't usable stays dark.
PadColor PadGroups::led(int n) const {
    if (n < 0 || n > 127 || !usable[static_cast<std::size_t>(n)]) return {};
    auto const i = static_cast<std::size_t>(n);
    if (locked[i]) return {255, 255, 255};
    if (group[i] < 0) return {48, 48, 48};
    return colour(group[i]);
}

void ActionsScreenA::encoder(int steps) {
    model.edit(steps);
    // onChange gets the model by reference and may adjust it, so it runs before onDone sees the
    // result.
    if (onChange) onChange(model);
    if (live && onDone) onDone(model);
}

// Key 0 closes without calling onDone. In live mode the edits have already been handed over, so no
// other key does more than end editing.
void ActionsScreenA::softKey(int key, bool) {
    host_.setEditing(false);
    if (key == 0) {
        host_.popScreen();
        return;
    }
    if (key != 2 || live) return;
    // Copied first: popping deletes this screen.
    OverlayModel const m = model;
    Done const done = onDone;
    host_.popScreen();
    if (done) done(m);
}

void ActionsScreenA::pad(int p) {
    if (!padsPick()) return;
    int bank = 0;
    {
        // The inner scope limits the hold to reading the bank; it is released before the tap.
        ScreenHost::UiHold hold(host_);
        bank = host_.padBank();
    }
    // Pad 5 in bank 2 is row 37; tap itself ignores rows beyond 127.
    padGroups->tap(p + 16 * bank);
}

bool ActionsScreenA::padLeds(std::array<PadColor, 16>& leds, int bank) const {
    if (!padsPick()) return false;
    for (int i = 0; i < 16; ++i)
        leds[static_cast<std::size_t>(i)] = padGroups->led(16 * bank + i);
    return true;
}

std::string ActionsScreenA::undoName() const {
    for (auto const& f : model.fields)
        if (f.key == "act") return f.displayValue();
    return {};
}

void ActionsScreenA::draw(juce::Graphics& g, int w, int h, bool, bool editing) {
    g.fillAll(theme().base);
    if (live)
        sedraw::softKeys(g, w, "BACK", "", "", 0, -1);
    else
        sedraw::softKeys(g, w, "CANCEL", middleLabel.c_str(), "DO IT", 0, -1);
    std::vector<SettingRow> rows;
    int cursor = -1;
    for (int i : model.visibleIndices()) {
        OverlayField const& f = model.fields[static_cast<std::size_t>(i)];
        if (f.kind == OverlayField::Kind::info) continue;
        // The cursor counts drawn rows, not fields: with an info field first and the focus on
        // field 2, it is 1 if field 1 is visible. It stays -1 when the focused field isn't drawn.
        if (i == model.focus) cursor = static_cast<int>(rows.size());
        rows.push_back({f.label, f.displayValue()});
    }
    std::string const text = hint ? hint(model) : std::string();
    bool const picture = padCells && padsPick();
    // The 52 pixels match the hint's 8 pixel gap plus its 44 pixel height.
    int const limit = !text.empty() || picture ? h - 52 : h;
    page::drawTitle(g, w, model.title, "", false);
    int const y = page::drawRows(g, w, limit, rows, cursor, editing, RowCell(), -1);
    if (!text.empty()) {
        g.setColour(theme().text);
        g.setFont(kitFont(kFontValue));
        drawTextFitted(g, utf8(text), 12, y + 8, w - 24, 44, juce::Justification::topLeft, 2);
    }
    if (picture) drawCellGrid(g, w, y + 56, h - 4, padCells());
}

namespace actions_detail {

// The list moves into the returned function, which therefore owns it and reads "act" afresh on
// each call. An empty list matches no action.
std::function<bool(OverlayModel const&)> when(std::vector<int> acts) {
    return [acts = std::move(acts)](OverlayModel const& m) {
        return std::find(acts.begin(), acts.end(), m.listIndex("act")) != acts.end();
    };
}

OverlayField listField(std::string key, std::string label, std::vector<std::string> options, int index,
                       std::vector<int> acts) {
    OverlayField f = listRow(std::move(key), std::move(label), std::move(options), index);
    // An empty acts leaves shownWhen unset, since when() with no actions would hide the row for
    // good.
    if (!acts.empty()) f.shownWhen = when(std::move(acts));
    return f;
}

OverlayField intField(std::string key, std::string label, int value, int min, int max, std::vector<int> acts) {
    OverlayField f;
    f.key = std::move(key);
    f.label = std::move(label);
    f.kind = OverlayField::Kind::number;
    f.min = min;
    // std::clamp needs min <= max. With min 1, max 0 and value 5, the range becomes 1 to 1 and the
    // value 1.
    f.max = std::max(min, max);
    f.value = std::clamp(value, f.min, f.max);
    f.step = 1;
    f.shownWhen = when(std::move(acts));
    return f;
}

std::vector<std::string> sequenceOptions(Project const& p, bool withNew) {
    std::vector<std::string> out;
    int n = 0;
    for (Sequence const& s : p.sequences) out.push_back(std::to_string(++n) + " " + s.name);
    // "(new)" comes last, so its index equals the number of sequences; at 128 it is no longer
    // offered.
    if (withNew && p.sequences.size() < 128) out.emplace_back("(new)");
    return out;
}

std::vector<std::string> trackOptions(Sequence const& s, bool withNew) {
    std::vector<std::string> out;
    int n = 0;
    for (Track const& t : s.tracks) out.push_back(std::to_string(++n) + " " + t.name);
    if (withNew && s.tracks.size() < 128) out.emplace_back("(new)");
    return out;
}

void followToSeq(OverlayModel& m, Project const& p) {
    auto row = std::find_if(m.fields.begin(), m.fields.end(), [](OverlayField const& f) { return f.key == "toTrk"; });
    int const s = m.listIndex("toSeq");
    if (row == m.fields.end() || s < 0 || s >= static_cast<int>(p.sequences.size())) return;
    std::vector<std::string> fresh = trackOptions(p.sequences[static_cast<std::size_t>(s)], true);
    if (fresh == row->options) return;
    // Must be worked out before the old options are replaced. Track entries start with a number,
    // so a track named "(new)" isn't mistaken for this one.
    bool const onNew = !row->options.empty() && row->index == static_cast<int>(row->options.size()) - 1 &&
                       row->options.back() == "(new)";
    row->options = std::move(fresh);
    int const last = static_cast<int>(row->options.size()) - 1;
    // "(new)" stays chosen across sequences: index 3 after three tracks becomes 5 after five.
    // Other choices keep their index, cut to the last entry. The list is never empty, because
    // "(new)" is missing only at 128 tracks or more.
    row->index = onNew ? last : std::clamp(row->index, 0, last);
}

}  // namespace actions_detail

}  // namespace orvl

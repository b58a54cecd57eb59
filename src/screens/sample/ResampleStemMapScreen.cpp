/*
 * Maps the tracks and returns of a mixdown to pads and turns their colours into a list of stems.
 * The constructor finds the usable rows and restores the colours from the project's stored stems;
 * taps then change groups_, which the LEDs, the grid and CONTINUE read. CONTINUE gathers the rows
 * by colour, stores the stems in the project and opens the placement step with them added to the
 * plan. Throughout, rows below trackRows_ are tracks and the four after them are returns 0 to 3.
 */
#include "screens/sample/ResampleStemMapScreen.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <utility>

#include "engine/Mixdown.h"
#include "screens/ScreenHost.h"
#include "screens/ScreenRegistry.h"
#include "screens/sample/ResamplePlaceScreen.h"
#include "ui/Bands.h"
#include "ui/Fonts.h"
#include "ui/TextFit.h"
#include "ui/Theme.h"

namespace orvl {

namespace {

constexpr std::size_t kRows = 128;
// Four rows stay free for the returns, so the last one is at most row 124 + 3 = 127.
constexpr std::size_t kMostTrackRows = kRows - 4;

bool sendsTo(std::array<float, 4> const& sends, std::size_t bus) { return sends[bus] > 0.0f; }

// Just A to Z are folded; other bytes, such as those of accented UTF-8 letters, stay as they are,
// so such names differ by case.
std::string lowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

bool resampleReturnInUse(Project const& project, int bus) {
    if (bus < 0 || bus >= static_cast<int>(project.returns.size()))
        return false;
    auto const k = static_cast<std::size_t>(bus);
    if (project.returns[k].mute)
        return false;
    // The search covers the whole project, so a send in a program that the mixdown does not play
    // also counts.
    for (Program const& program : project.programs) {
        if (sendsTo(program.sends, k))
            return true;
        for (Pad const& pad : program.pads)
            if (sendsTo(pad.sends, k))
                return true;
        for (Keygroup const& keygroup : program.keygroups)
            if (sendsTo(keygroup.sends, k))
                return true;
    }
    return std::any_of(project.channels.begin(), project.channels.end(),
                       [k](MixChannel const& c) { return sendsTo(c.sends, k); });
}

void makeStemNamesUnique(std::vector<Stem>& stems) {
    std::set<std::string> taken{"mixdown"};
    for (Stem& stem : stems) {
        std::string candidate = stem.name;
        // The number is added to the stem's own name, not to the last attempt. "Kick", "kick",
        // "Kick 2" become "Kick", "kick 2", "Kick 2 2", since the third name meets the "kick 2"
        // taken just before.
        for (int n = 2; taken.count(lowerAscii(candidate)); ++n)
            candidate = stem.name + " " + std::to_string(n);
        taken.insert(lowerAscii(candidate));
        stem.name = std::move(candidate);
    }
}

ResampleStemMapScreenA::ResampleStemMapScreenA(ScreenHost& host, int song, std::string name, std::size_t trackRows,
                                               ResamplePlanMaker makePlan)
    : host_(host),
      song_(song),
      name_(std::move(name)),
      trackRows_(std::min(trackRows, kMostTrackRows)),
      makePlan_(std::move(makePlan)),
      groups_(std::make_shared<PadGroups>()) {
    Project const& project = host_.project();
    PadGroups& g = *groups_;
    // One sequence with events on a track is enough to make its row usable, so a song gathers rows
    // from all its sequences.
    for (Sequence const* seq : sequences()) {
        // A sequence may have fewer tracks than there are rows, or more; tracks past trackRows_
        // would run into the rows of the returns.
        std::size_t const tracks = std::min(seq->tracks.size(), trackRows_);
        for (std::size_t k = 0; k < tracks; ++k)
            if (!seq->tracks[k].events.empty())
                g.usable[k] = true;
    }
    for (std::size_t k = 0; k < returnUsed_.size(); ++k) {
        returnUsed_[k] = resampleReturnInUse(project, static_cast<int>(k));
        g.usable[trackRows_ + k] = returnUsed_[k];
    }
    // A stored group of two or more members gets the next colour; a stem of
    // one member is how a row without colour was kept.
    int colour = 0;
    for (Stem const& stem : project.stems) {
        if (stem.tracks.size() + stem.returns.size() < 2)
            continue;
        // The mark wraps after eight colours: the ninth group gets 8 & 7 = 0 and so joins the
        // first one's colour.
        auto const mark = static_cast<std::int8_t>(colour++ & 7);
        for (std::int32_t p : stem.tracks)
            if (p >= 0 && static_cast<std::size_t>(p) < trackRows_ && g.usable[static_cast<std::size_t>(p)])
                g.group[static_cast<std::size_t>(p)] = mark;
        for (std::int32_t r : stem.returns)
            if (r >= 0 && r <= 3)
                g.group[trackRows_ + static_cast<std::size_t>(r)] = mark;
    }
}

std::vector<Sequence const*> ResampleStemMapScreenA::sequences() const {
    Project const& project = host_.project();
    std::vector<Sequence const*> seqs = mixdownSequences(project, project.findSequence(host_.currentSequenceId()), song_);
    // With the null entries gone, the callers can dereference each pointer; the list may still end
    // up empty.
    seqs.erase(std::remove(seqs.begin(), seqs.end(), nullptr), seqs.end());
    return seqs;
}

std::string ResampleStemMapScreenA::rowName(std::vector<Sequence const*> const& seqs, std::size_t row) const {
    if (row >= trackRows_)
        return host_.project().returnName(static_cast<int>(row - trackRows_));
    // The first sequence that names the track decides; if none does, row 0 becomes number 1 in the
    // fallback name.
    for (Sequence const* seq : seqs)
        if (row < seq->tracks.size() && !seq->tracks[row].name.empty())
            return seq->tracks[row].name;
    return numberedName("Track", static_cast<int>(row) + 1);
}

void ResampleStemMapScreenA::pad(int n) {
    int bank = 0;
    {
        // The hold spans just the read of the bank and is released before the tap.
        ScreenHost::UiHold hold(host_);
        bank = host_.padBank();
    }
    // Pad 3 in bank 1 is row 3 + 16 = 19.
    groups_->tap(n + 16 * bank);
}

bool ResampleStemMapScreenA::padLeds(std::array<PadColor, 16>& leds, int bank) const {
    for (int i = 0; i < 16; ++i)
        leds[static_cast<std::size_t>(i)] = groups_->led(16 * bank + i);
    return true;
}

std::array<GridCell, 16> ResampleStemMapScreenA::cells(int bank) const {
    std::array<GridCell, 16> out;
    std::vector<Sequence const*> const seqs = sequences();
    PadGroups const& g = *groups_;
    for (int i = 0; i < 16; ++i) {
        int const j = 16 * bank + i;
        if (j < 0 || static_cast<std::size_t>(j) >= trackRows_ + 4)
            continue;  // past the returns: an empty cell
        auto const row = static_cast<std::size_t>(j);
        GridCell& cell = out[static_cast<std::size_t>(i)];
        if (row < trackRows_) {
            cell.label = std::to_string(j + 1);
        } else {
            // Formatted, not "R" + ...: GCC 12 sees a false overlap in the string forms.
            char text[24];
            std::snprintf(text, sizeof text, "R%zu", row - trackRows_ + 1);
            cell.label = text;
        }
        cell.text = rowName(seqs, row);
        // A row that can't become a stem keeps its label and name but stays unfilled. A usable row
        // without a colour is grey, which tells it from the grouped ones.
        if (g.usable[row]) {
            PadColor const c = g.group[row] >= 0 ? PadGroups::colour(g.group[row]) : PadColor{96, 96, 96};
            cell.filled = true;
            cell.lit = true;
            cell.colour = juce::Colour(c.red, c.green, c.blue);
        }
    }
    return out;
}

void ResampleStemMapScreenA::softKey(int key, bool) {
    if (key == 0) {
        host_.popScreen();
        return;
    }
    if (key != 2)
        return;
    std::vector<Sequence const*> const seqs = sequences();
    if (seqs.empty())
        return;
    PadGroups const& g = *groups_;
    std::vector<Stem> stems;
    // Index in stems of the stem begun for each colour, -1 while there is none. An index is kept
    // rather than a pointer because emplace_back may move the elements.
    std::array<int, 8> stemOfMark;
    stemOfMark.fill(-1);
    for (std::size_t row = 0; row < trackRows_ + 4; ++row) {
        if (!g.usable[row])
            continue;
        std::string const rowText = rowName(seqs, row);
        int const mark = g.group[row];
        Stem* stem = nullptr;
        // Later rows of a colour join the stem its first row began, so stems stand in the order of
        // their first rows. Kick and Snare in one colour with an uncoloured Bass between them give
        // "Kick + Snare", then "Bass".
        if (mark >= 0 && stemOfMark[static_cast<std::size_t>(mark & 7)] >= 0) {
            stem = &stems[static_cast<std::size_t>(stemOfMark[static_cast<std::size_t>(mark & 7)])];
            stem->name += " + " + rowText;
        } else {
            stem = &stems.emplace_back();
            stem->name = rowText;
            if (mark >= 0)
                stemOfMark[static_cast<std::size_t>(mark & 7)] = static_cast<int>(stems.size()) - 1;
        }
        if (row < trackRows_)
            stem->tracks.push_back(static_cast<std::int32_t>(row));
        else
            stem->returns.push_back(static_cast<std::int32_t>(row - trackRows_));
    }
    // Nothing is stored in this case, so the project keeps its former stem list.
    if (stems.empty()) {
        host_.showMessage("STEMS", "No track has notes.");
        return;
    }
    // Names are made unique before the list is stored, so the project and the plan hold the same
    // ones.
    makeStemNamesUnique(stems);
    // The project gets a copy, since the loop below moves the names and rows out of the local
    // list. Stems of a single row are stored too.
    host_.project().stems = stems;
    host_.markEdited();

    ResamplePlaceAsk ask;
    if (makePlan_)
        ask.plan = makePlan_(song_, name_);
    // The stems go behind whatever entries the plan maker supplied. The four lists are filled in
    // step, so that one index means the same stem in each of them.
    for (Stem& stem : stems) {
        ask.plan.stemNames.push_back(std::move(stem.name));
        ask.plan.stemTracks.push_back(std::move(stem.tracks));
        ask.plan.isStem.push_back(1);
        ask.plan.stemReturns.push_back(std::move(stem.returns));
    }
    host_.open(kOpenResamplePlace, ask);
}

void ResampleStemMapScreenA::draw(juce::Graphics& g, int w, int h, bool, bool) {
    g.fillAll(theme().base);
    drawSoftKeyBand(g, w, {SoftKey{"BACK"}, SoftKey{""}, SoftKey{"CONTINUE"}});
    g.setColour(theme().text);
    g.setFont(kitFont(kFontValue));
    drawTextFitted(g, utf8("Each track gets its own stem, or tap pads to group by color."), 10, 32, w - 20, 52,
                   juce::Justification::topLeft, 2);
    int bank = 0;
    {
        // The bank is copied under the hold, and the grid is then drawn without it.
        ScreenHost::UiHold hold(host_);
        bank = host_.padBank();
    }
    drawCellGrid(g, w, 88, h - 4, cells(bank));
}

}  // namespace orvl

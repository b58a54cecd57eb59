/*
 * Edits a fixed-width name and a type in a plain model, then turns them into a program of the
 * project. The screen passes its input to nav, which alone changes the name cells, and draw()
 * paints from the copy that view() makes. DO IT runs add(), which checks the name, creates the
 * program, fills in what its type needs, hands its id to the assign link and closes the screen.
 * The cursor indexes the name directly, so the edits keep it padded with blanks to kWidth.
 */
#include "screens/program/AddProgram.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "plugins/FxSlots.h"
#include "screens/ScreenHost.h"
#include "ui/Bands.h"
#include "ui/Dialog.h"
#include "ui/NameField.h"
#include "ui/Page.h"

namespace orvl {

namespace {

// Plain range tests, so only the 26 ASCII letters ever change case; digits, signs and blanks pass
// through lowered() and raised() as they are.
bool isSmall(char c) { return c >= 'a' && c <= 'z'; }
bool isCapital(char c) { return c >= 'A' && c <= 'Z'; }
char lowered(char c) { return isCapital(c) ? static_cast<char>(c - 'A' + 'a') : c; }
char raised(char c) { return isSmall(c) ? static_cast<char>(c - 'a' + 'A') : c; }

// Both tables are indexed by AddProgramNav::type and must keep the same order; a new type also
// needs the clamps to 3 widened.
constexpr char const* kTypeNames[] = {"Drum", "Keygroup", "MIDI", "Plugin"};
constexpr ProgramType kTypes[] = {ProgramType::Drum, ProgramType::Keygroup, ProgramType::Midi, ProgramType::Plugin};

std::string trimBlanks(std::string const& s) {
    std::size_t const first = s.find_first_not_of(' ');
    // A name of blanks alone has no first character and gives an empty string, which add() refuses
    // and the DO IT label shows as dim.
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

}  // namespace

// --- the model ------------------------------------------------------------------------------------------

std::string AddProgramNav::trimmedName() const { return trimBlanks(name); }

AddProgramView AddProgramNav::view() const {
    AddProgramView v;
    auto const at = static_cast<std::size_t>(std::clamp(cursor, 0, kWidth - 1));
    // The character last written by the encoder wins over the cell; the blank covers a name
    // shorter than the cursor.
    v.current = ch != 0 ? ch : (at < name.size() ? name[at] : ' ');
    v.name = name;
    std::size_t const last = name.find_last_not_of(' ');
    // "Program 01" has its last character at index 9, so end is 10; an all-blank name gives 0.
    v.end = last == std::string::npos ? 0 : static_cast<int>(last) + 1;
    v.cursor = cursor;
    v.type = type;
    v.typeFocused = row == 1;
    v.trimmed = trimmedName();
    return v;
}

ProgramType AddProgramNav::programType() const { return kTypes[std::clamp(type, 0, 3)]; }

void AddProgramNav::encoder(int d) {
    if (row == 1) {
        type = std::clamp(type + d, 0, 3);
        return;
    }
    if (d == 0)
        return;
    std::string const& set = seqTrackCharset();
    auto const at = static_cast<std::size_t>(std::clamp(cursor, 0, kWidth - 1));
    char const current = ch != 0 ? ch : name[at];
    // The place is looked up in small letters and the case put back from caps afterwards. A
    // character outside the set counts as place 0, so a turn of 2 from it lands on index 2, and a
    // turn back stays on index 0.
    std::size_t const place = set.find(lowered(current));
    int const wanted = place == std::string::npos ? d : static_cast<int>(place) + d;
    char c = set[static_cast<std::size_t>(std::clamp(wanted, 0, static_cast<int>(set.size()) - 1))];
    if (caps)
        c = raised(c);
    name[at] = c;
    ch = c;
}

void AddProgramNav::shiftEncoder(int d) {
    if (d > 0)
        row = 1;
    else if (d < 0)
        row = 0;
}

// The letter takes the case that caps is about to switch to: with caps off, 'p' becomes 'P' and
// caps goes on. A letter already in that case, or any other character, stays, but caps still flips
// and the cursor still steps, stopping at the last cell.
void AddProgramNav::flipNameCase() {
    auto const at = static_cast<std::size_t>(std::clamp(cursor, 0, kWidth - 1));
    char& c = name[at];
    if (caps && isCapital(c))
        c = lowered(c);
    else if (!caps && isSmall(c))
        c = raised(c);
    caps = !caps;
    cursor = std::min(cursor + 1, kWidth - 1);
}

void AddProgramNav::eraseName(bool all) {
    if (all) {
        name.assign(kWidth, ' ');
        cursor = 0;
    } else {
        // The cells to the right move one to the left, and the blank added at the end keeps the
        // length at kWidth.
        name.erase(static_cast<std::size_t>(std::clamp(cursor, 0, kWidth - 1)), 1);
        name.push_back(' ');
    }
    ch = 0;  // else the cursor would go on showing the character just removed
}

void AddProgramNav::takeName(std::string const& typed) {
    name.assign(kWidth, ' ');
    setNameText(name, typed, seqTrackCharset());
    cursor = 0;
    ch = 0;
}

// Counts up from 1 and reuses gaps: with 01 and 03 taken the result is "Program 02".
std::string firstFreeProgramName(Project const& project) {
    for (int n = 1;; ++n) {
        std::string candidate = numberedName("Program", n);
        if (!project.programNameTaken(candidate))
            return candidate;
    }
}

// --- the screen -------------------------------------------------------------------------------------------

AddProgramScreenA::AddProgramScreenA(ProjectHost& project, PanelHost& panel, NavHost& navHost,
                                     std::string const& startName, bool assign, AddProgramLinks links)
    : project_(project), panel_(panel), navHost_(navHost), links_(std::move(links)) {
    // Replaces exactly as many cells as it inserts, so the name keeps its length and a longer
    // start name is cut at kWidth.
    nav.name.replace(0, std::min<std::size_t>(startName.size(), AddProgramNav::kWidth),
                     startName.substr(0, AddProgramNav::kWidth));
    nav.assign = assign;
}

void AddProgramScreenA::flipNameCase() {
    // On the TYPE row nothing happens, so neither the name nor the shared caps flag changes there.
    if (nav.row != 0)
        return;
    nav.flipNameCase();
    nameCaps() = nav.caps;  // the character row shows the letters in the same case
}

NameFieldSpec AddProgramScreenA::nameField() {
    NameFieldSpec field;
    // On the TYPE row the default spec goes back, with no title and no onDone.
    if (nav.row != 0)
        return field;
    field.title = "Program Name";
    field.text = nav.trimmedName();
    field.maxLength = AddProgramNav::kWidth;
    field.charset = &seqTrackCharset();
    // Captures this, so the callback must not run once the screen is gone.
    field.onDone = [this](std::string const& typed) { nav.takeName(typed); };
    return field;
}

void AddProgramScreenA::softKey(int key, bool) {
    panel_.setEditing(false);
    if (key == 0)
        navHost_.popScreen();
    else if (key == 2)
        add();
}

void AddProgramScreenA::add() {
    std::string const name = nav.trimmedName();
    // Leaves the screen open, as a taken name does below, so the name can still be changed.
    if (name.empty())
        return;
    ProjectHost::UiHold hold(project_);
    Project& project = project_.project();
    if (project.programNameTaken(name)) {
        navHost_.showMessage("ADD PROGRAM", "Name already in use.");
        return;
    }
    Program& program = project.addProgram(name, nav.programType());
    // With no instrument listed the id is empty and the program keeps the instrument value
    // addProgram gave it.
    if (program.type == ProgramType::Plugin && links_.firstInstrument)
        if (std::string const id = links_.firstInstrument(); !id.empty())
            program.instrument = fxp::make(id, false);
    if (program.type == ProgramType::Keygroup) {
        // A new keygroup program starts with one keygroup over all the notes, 0 to 127, and no
        // layer added to it here.
        Keygroup all;
        all.lo = 0;
        all.hi = 127;
        program.keygroups = SharedList<Keygroup>(std::vector<Keygroup>{all});
    }
    // Copied out so that the calls below need no reference into the project's programs.
    std::uint32_t const id = program.id;
    project_.markEdited();
    if (nav.assign && links_.assign)
        links_.assign(id);
    navHost_.popScreen();  // the last act: this screen is gone afterwards
}

void AddProgramScreenA::draw(juce::Graphics& g, int w, int h, bool shift, bool editing) {
    drawAddProgramScreen(g, nav.view(), w, h, shift, editing);
}

void drawAddProgramScreen(juce::Graphics& g, AddProgramView const& view, int w, int h, bool, bool editing) {
    std::array<SoftKey, 3> keys;
    keys[0].text = "CANCEL";
    keys[2].text = "DO IT";
    // The same test as in add(), so the label is dim just when DO IT would do nothing for want of
    // a name.
    keys[2].dim = view.trimmed.empty();
    std::vector<SettingRow> rows(2);
    rows[0].label = "NAME";
    rows[0].custom = true;
    rows[1].label = "TYPE";
    rows[1].value = kTypeNames[std::clamp(view.type, 0, 3)];
    RowCell const cell = [&](int index, int y, int height, int width, FieldState state) {
        if (index != 0)
            return;
        page::drawNameRow(g, "NAME", view.name, view.cursor, view.end, view.current, seqTrackCharset(), state, y,
                          height, width);
    };
    page::drawListPage(g, w, h, keys, "ADD PROGRAM", rows, view.typeFocused ? 1 : 0, editing, cell, h, -1);
}

}  // namespace orvl

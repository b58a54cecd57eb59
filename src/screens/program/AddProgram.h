#pragma once
// ADD PROGRAM: a name and a type; DO IT adds the program to the project and
// gives it to the current track. The nav is the plain model the screen
// edits; openAddProgram (screens/program/Install.h) makes and pushes the screen.

#include <cstdint>
#include <functional>
#include <string>

#include <juce_graphics/juce_graphics.h>

#include "model/Project.h"
#include "screens/Screen.h"

namespace orvl {

class NavHost;
class PanelHost;
class ProjectHost;

struct AddProgramView {
    char current = ' ';  // the character shown at the cursor
    std::string name;    // all 251 cells
    int end = 0;         // one past the last non-blank cell
    int cursor = 0;
    int type = 0;
    bool typeFocused = false;
    std::string trimmed;
};

struct AddProgramNav {
    static constexpr int kWidth = 251;

    std::string name = std::string(kWidth, ' ');
    int cursor = 0;
    char ch = 0;    // the character the encoder last wrote at the cursor, 0 none
    int type = 0;   // 0 Drum, 1 Keygroup, 2 MIDI, 3 Plugin
    int row = 0;    // 0 NAME, 1 TYPE
    bool caps = false;
    bool assign = true;

    // The name without blanks at either end.
    std::string trimmedName() const;
    AddProgramView view() const;
    ProgramType programType() const;

    void encoder(int d);
    void shiftEncoder(int d);
    void flipNameCase();
    void eraseName(bool all);
    // The name entry's result: the first 251 characters, those outside the set as '-'.
    void takeName(std::string const& typed);
};

// "Program 01", "Program 02" ... the first that no program of the project has.
std::string firstFreeProgramName(Project const& project);

// What DO IT needs of the App: giving the new program to the current track,
// and the id of the first instrument listed (empty: none).
struct AddProgramLinks {
    std::function<void(std::uint32_t)> assign;
    std::function<std::string()> firstInstrument;
};

class AddProgramScreenA final : public IScreen {
public:
    AddProgramScreenA(ProjectHost& project, PanelHost& panel, NavHost& nav, std::string const& startName, bool assign,
                      AddProgramLinks links);

    ScreenId id() const override { return ScreenId::addProgram; }
    void encoder(int d) override { nav.encoder(d); }
    void shiftEncoder(int d) override { nav.shiftEncoder(d); }
    void flipNameCase() override;
    void eraseName(bool all) override { nav.eraseName(all); }
    NameFieldSpec nameField() override;
    void softKey(int key, bool shift) override;
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;

    AddProgramNav nav;

private:
    void add();

    ProjectHost& project_;
    PanelHost& panel_;
    NavHost& navHost_;
    AddProgramLinks links_;
};

void drawAddProgramScreen(juce::Graphics& g, AddProgramView const& view, int w, int h, bool shift, bool editing);

}  // namespace orvl

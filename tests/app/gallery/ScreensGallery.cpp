// Writes pictures of the App's frames (overlays, messages, name entry, action
// menus, bands and notices) as PNG files, for eyes rather than for ctest:
// orvl_screens_gallery [folder] (default "screens-gallery").

#include <cstdio>
#include <functional>
#include <memory>

#include <juce_graphics/juce_graphics.h>

#include "ManualClock.h"
#include "TempRoots.h"
#include "screens/ActionsScreen.h"
#include "app/App.h"
#include "plugins/NewProject.h"
#include "screens/RenameScreen.h"
#include "screens/ThemeEditScreen.h"
#include "screens/ThemeListScreen.h"
#include "ui/ThemeFiles.h"
#include "ui/Fonts.h"
#include "ui/NameField.h"

namespace {

using namespace orvl;

// The plain screen under each frame. Its rows are fixed and both encoders do nothing, so what
// differs between two pictures comes from the setup. It fills with the current theme's base
// colour, so a theme left changed would show here.
struct Blank final : IScreen {
    ScreenId id() const override { return ScreenId(3); }
    void encoder(int) override {}
    void shiftEncoder(int) override {}
    bool usesSlider() const override { return true; }
    void draw(juce::Graphics& g, int w, int h, bool, bool) override {
        g.fillAll(theme().base);
        page::drawTitle(g, w, "SAMPLE EDIT", "", false);
        page::drawRows(g, w, h, {{"START", "0"}, {"END", "44100"}, {"LOOP", "On"}}, 0, false, RowCell(), -1);
    }
};

// One model serves two frames: "page-overlay" opens it as an overlay, "actions" hands it to an
// ActionsScreenA. The pad field is filled in member by member and appended, and setFocusFirst()
// comes last, once the fields are all in place.
OverlayModel settingsMenu() {
    using namespace actions_detail;
    OverlayModel m;
    m.title = "SEQUENCE ACTIONS";
    m.fields = {listField("act", "Action", {"Copy", "Double", "Clear"}, 0, {}),
                intField("bars", "Bars", 4, 1, 999, {0, 1}), listField("toSeq", "To Seq", {"1 Intro", "(new)"}, 0, {0})};
    OverlayField pad;
    pad.kind = OverlayField::Kind::pad;
    pad.label = "Pad";
    pad.value = 17;
    m.fields.push_back(pad);
    m.setFocusFirst();
    return m;
}

using Setup = std::function<void(App&, test::ManualClock&)>;

}  // namespace

int main(int argc, char** argv) {
    // A relative folder is taken from the working directory; getChildFile() keeps an absolute path
    // as it is.
    juce::File const dir =
        juce::File::getCurrentWorkingDirectory().getChildFile(argc > 1 ? argv[1] : "screens-gallery");
    // A folder that already exists counts as success, so a second run writes into the same one.
    if (!dir.createDirectory()) {
        std::fprintf(stderr, "[orvelin] gallery: cannot make %s\n", dir.getFullPathName().toRawUTF8());
        return 1;
    }
    fonts::installBundledFonts();
    test::TempRoots roots;
    // Each entry is a file name without ".png" and the setup that brings a new App, with Blank
    // already pushed, into the state to draw. The frames run in this order.
    std::vector<std::pair<char const*, Setup>> const frames{
        {"screen", [](App&, test::ManualClock&) {}},
        {"confirm", [](App& a, test::ManualClock&) { a.stack.openOverlay(makeConfirm("DELETE", "Delete the sample Kick 01?", "DO IT")); }},
        {"message", [](App& a, test::ManualClock&) { a.showMessage("SAVE FAILED", ""); }},
        {"long-dialog",
         [](App& a, test::ManualClock&) {
             OverlayModel m;
             m.title = "HELP";
             for (int i = 0; i < 10; ++i) {
                 OverlayField f;
                 f.kind = OverlayField::Kind::info;
                 f.text = "Line " + std::to_string(i + 1) + " of the help text that explains the screen.";
                 m.fields.push_back(f);
             }
             m.setFocusFirst();
             a.stack.openOverlay(m);
         }},
        {"page-overlay", [](App& a, test::ManualClock&) { a.stack.openOverlay(settingsMenu()); }},
        {"bands",
         [](App& a, test::ManualClock&) {
             a.ui.qlinkMode = true;
             // Slot s gets t = s + 1 and the value 16 * s: slot 0 has 1 and 0, slot 7 has 8 and
             // 112, so each band shows a different level within 0..127.
             for (int s = 0; s < 8; ++s) {
                 a.project().qlinks[static_cast<std::size_t>(s)].t = static_cast<std::uint8_t>(1 + s);
                 a.ui.qlinkValues[static_cast<std::size_t>(s)] = 16 * s;
             }
         }},
        {"notice", [](App& a, test::ManualClock&) { a.notify("Undo", "Edit Sample"); }},
        {"note", [](App& a, test::ManualClock&) { a.showNote("Q-Link bank 2"); }},
        {"note-repeat",
         [](App& a, test::ManualClock&) {
             a.ui.heldKeys.noteRepeatHeld = true;
             a.ui.shiftHeld = true;
             a.ui.noteRepeatRate = 4;
         }},
        {"theme-pick",
         [](App& a, test::ManualClock&) {
             a.ui.themePick.themePicking = true;
             a.ui.themePick.themePickName = "Orvelin";
         }},
        {"discard",
         [](App& a, test::ManualClock&) {
             struct Unsaved final : IScreen {
                 ScreenId id() const override { return ScreenId(4); }
                 void encoder(int) override {}
                 void shiftEncoder(int) override {}
                 std::string leaveQuestion() const override { return "The theme's changes are lost."; }
             };
             // Pushed first, so that the screen with a question to ask is on top when
             // askBeforeLeaving() runs. The callback is empty because no answer is given here.
             a.stack.push(std::make_unique<Unsaved>());
             a.askBeforeLeaving([](App&) {});
         }},
        {"actions",
         [](App& a, test::ManualClock&) {
             // Kept in a local until the hint is set: after the move into push() the pointer is
             // null.
             auto s = std::make_unique<ActionsScreenA>(a.host(), settingsMenu(), nullptr);
             s->hint = [](OverlayModel const&) { return std::string("Copies the bars to the chosen sequence."); };
             a.stack.push(std::move(s));
         }},
        {"rename-encoder",
         [](App& a, test::ManualClock&) {
             // The input mode is not part of the App and outlasts it, so both rename frames set
             // their own and do not depend on the order of the table.
             textInputMode() = 0;
             auto s = std::make_unique<RenameScreenA>(a.host(), a.host(), "SEQUENCE NAME", "Intro Beat", nullptr, nameCharset(), nullptr, 16);
             s->encoder(3);
             a.stack.push(std::move(s));
         }},
        {"rename-keypad",
         [](App& a, test::ManualClock& c) {
             textInputMode() = 1;
             auto s = std::make_unique<RenameScreenA>(a.host(), a.host(), "PROGRAM NAME", "Kit", nullptr, nameCharset(), nullptr, 16);
             c.advanceMillis(10);
             s->pad(13);
             a.stack.push(std::move(s));
         }},
        {"theme-list",
         [](App& a, test::ManualClock&) {
             // Each of the four theme frames saves "Stage" itself, so none needs another to have
             // run before it.
             themes::save("Stage", themeByIndex(2));
             auto s = std::make_unique<ThemeListScreenA>(a.host());
             s->refresh();
             a.stack.push(std::move(s));
         }},
        {"theme-editor",
         [](App& a, test::ManualClock&) {
             themes::save("Stage", themeByIndex(2));
             a.stack.push(std::make_unique<ThemeEditScreenA>(a.host(), "Stage"));
         }},
        {"theme-editor-clash",
         [](App& a, test::ManualClock&) {
             themes::save("Stage", themeByIndex(2));
             auto s = std::make_unique<ThemeEditScreenA>(a.host(), "Stage");
             // The edit goes through the editor's own set() on its working theme, before the push;
             // the theme was saved as "Stage" without it.
             s->cursor = 4;
             s->set(s->working.base, 3);
             a.stack.push(std::move(s));
         }},
        {"theme-palette",
         [](App& a, test::ManualClock&) {
             themes::save("Stage", themeByIndex(2));
             a.stack.push(std::make_unique<ThemeEditScreenA>(a.host(), "Stage"));
             // This flag belongs to the App's ui state and not to the screen; it is all that sets
             // this frame apart from "theme-editor".
             a.ui.editing = true;
         }},
    };
    int written = 0;
    for (auto const& [name, setup] : frames) {
        // Clock, project and App are new for each frame, so notices, overlays and held keys do not
        // carry over. The App takes the other two and is declared after them, so it is destroyed
        // first.
        test::ManualClock clock;
        Project project = newProject();
        project.addSequence("Intro");
        App app(project, clock);
        app.stack.push(std::make_unique<Blank>());
        setup(app, clock);
        // No main loop runs here, so the top screen gets its one tick by hand before it is drawn.
        if (IScreen* top = app.stack.top()) top->tick();
        juce::Image img(juce::Image::RGB, 320, 240, true);
        app.lookNow(img);
        juce::File const f = dir.getChildFile(juce::String(name) + ".png");
        // FileOutputStream opens an existing file at its end. Without the delete, a second run
        // would append the new PNG after the old one.
        f.deleteFile();
        juce::FileOutputStream out(f);
        juce::PNGImageFormat png;
        // The first file that fails ends the run with status 1; pictures already written stay in
        // the folder.
        if (!out.openedOk() || !png.writeImageToStream(img, out)) {
            std::fprintf(stderr, "[orvelin] gallery: cannot write %s\n", f.getFullPathName().toRawUTF8());
            return 1;
        }
        ++written;
        // Needed before the next frame, since theme() is shared by all the Apps and a changed one
        // would colour the pictures that follow.
        app.stack.dropStacked();  // the editors put the theme back as they go
    }
    std::printf("[orvelin] gallery: %d pictures in %s\n", written, dir.getFullPathName().toRawUTF8());
    return 0;
}

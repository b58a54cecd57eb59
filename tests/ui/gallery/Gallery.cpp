// Writes pictures of the drawing kit's pieces as PNG files, for eyes rather
// than for ctest: orvl_ui_gallery [folder] (default "ui-gallery").

#include <cstdio>
#include <functional>

#include "ui/Bands.h"
#include "ui/Dialog.h"
#include "ui/Fonts.h"
#include "ui/Icons.h"
#include "ui/JuceCanvas.h"
#include "ui/Page.h"
#include "ui/Theme.h"

namespace {

using namespace orvl;

// The rows carry different flags after the text, so that one picture shows several row styles side
// by side.
std::vector<SettingRow> sampleRows() {
    std::vector<SettingRow> rows{{"MIDI CHANNEL", "All"}, {"PAD COLOURS", "Velocity", false, false, false, true},
                                 {"CPU", "23 %", true},   {"TEMPO", "120.00 BPM"},
                                 {"Q-LINK MODE", "Pad"},  {"NOTE REPEAT", "1/16"},
                                 {"SWING", "54 %"}};
    return rows;
}

// Fills a whole 320 by 240 screen, and also serves as the backdrop for dialog().
void listPage(juce::Graphics& g) {
    page::drawListPage(g, 320, 240, {SoftKey{"BACK"}, SoftKey{"MODE", 3, 1}, SoftKey{"DO IT"}}, "GLOBAL SETTINGS",
                       sampleRows(), 1, false, nullptr, 188, -1);
    // Only the four strings go in through the braces; the mixed flag is set separately, before the
    // band copies the cell.
    KnobCell mixed{"LEVEL", "64", "", ""};
    mixed.mixed = true;
    drawKnobBand(g, 320, 240, {KnobCell{"CUTOFF", "1.2 kHz", "RES", "0.40"}, mixed, KnobCell{"PAN", "C", "", ""}},
                 false, 0);
}

void dialog(juce::Graphics& g) {
    // The page goes down first because later drawing covers earlier drawing: the new key labels
    // and the frame must land on top of it.
    listPage(g);
    drawSoftKeyLabels(g, 320, "CANCEL", "", "SAVE");
    int const y = dlg::frame(g, "SAVE CHANGES", 320, 240);
    // frame() gives the y where the content starts and text() the height it used, so the progress
    // bar follows the wrapped message with a gap of 4 pixels, however many lines it takes.
    int const used = dlg::text(g, "The program has changes that are not saved yet. Save them now?", y, 60);
    dlg::progress(g, y + used + 4, 0.42f);
}

void rowsDialog(juce::Graphics& g) {
    drawSoftKeyLabels(g, 320, "CANCEL", "", "OK");
    int const y = dlg::frame(g, "TRACK SETTINGS", 320, 240);
    dlg::row(g, y, "NAME", "Drums 1", false, false, false);
    // Rows are stacked 26 pixels apart: y, y + 26, y + 52.
    dlg::row(g, y + 26, "MIDI CHANNEL", "10", true, false, true);
    dlg::row(g, y + 52, "LEVEL", "100", true, true, false);
    dlg::note(g, "Saved to the card", 320, 215, 22);
}

void nameEdit(juce::Graphics& g) {
    g.fillAll(theme().base);
    drawSoftKeyLabels(g, 320, "CANCEL", "CASE", "DO IT");
    page::drawTitle(g, 320, "PROGRAM NAME", "", false);
    // The character row's request is state that outlives this function, and the picture is drawn
    // once per look. Clearing it first keeps a request from an earlier pass out of drawCharRow(),
    // which gets no characters as arguments.
    charRowRequest() = {};
    page::drawNameRow(g, "NAME", "Electric Kit 12    ", 9, 16, 0, "abcdefghijklmnopqrstuvwxyz 0123456789-_",
                      FieldState::editing, 54, 25, 320);
    page::drawNameRow(g, "FOLDER", "Kits", 0, 16, 0, "", FieldState::normal, 79, 25, 320);
    drawCharRow(g, 320, 240);
}

void grid(juce::Graphics& g) {
    g.fillAll(theme().base);
    drawSoftKeyLabels(g, 320, "BACK", "", "ASSIGN");
    std::array<GridCell, 16> cells;
    char const* names[] = {"Kick", "Snare", "Hat", "Open hat", "", "Clap", "", "Tom"};
    for (int i = 0; i < 16; ++i) {
        cells[static_cast<size_t>(i)].label = juce::String("A" + juce::String(i + 1)).toStdString();
        // Labels run from A1 to A16, but names has only eight entries, so the check keeps the
        // index inside the array.
        if (i < 8) cells[static_cast<size_t>(i)].text = names[i];
    }
    // Index 1 is A2 with a name, 4 is A5 with an empty one, and 12 is A13, past the named cells,
    // so the colours show with and without text.
    cells[1].lit = true;
    cells[1].colour = juce::Colour(0xFFE0503Cu);
    cells[4].filled = true;
    cells[12].lit = true;
    cells[12].colour = juce::Colour(0xFF3CB4E0u);
    drawCellGrid(g, 320, 54, 188, cells);
    drawSliderBand(g, 240, "", "", 0, false);
}

void wizard(juce::Graphics& g) {
    std::vector<PickRow> rows{{"Chop evenly", ""}, {"Chop by threshold", "", true}, {"Slices", "16"},
                              {"Keep the original", "Yes", true}};
    drawWizardPage(g, 320, 240, {SoftKey{"CANCEL"}, SoftKey{"BACK"}, SoftKey{"NEXT"}},
                   "How should the sample be chopped into pads?", rows, 2, false);
}

void canvasPage(juce::Graphics& g) {
    g.fillAll(theme().base);
    drawSoftKeyLabels(g, 320, "BACK", "PAGE", "BYPASS");
    // The labels are drawn before the clip is narrowed to y 28 to 188, which would cut off
    // anything outside it. The saved state comes back when the function returns.
    juce::Graphics::ScopedSaveState keep(g);
    g.reduceClipRegion(0, 28, 320, 160);
    JuceCanvas c(&g, 0, 28, nullptr, nullptr);
    c.fillRect(0, 0, 320, 160, c.color("surface"));
    c.text(10, 4, 300, 24, "Compressor", 22, 0, c.color("text"));
    c.meter(10, 34, 16, 110, 0.5f, 0.9f, true);
    c.meter(34, 34, 16, 110, 0.1f, 1.2f, true);
    // Four points as x, y pairs, hence the count of 4 for eight floats: (60, 144), (140, 80),
    // (200, 60), (300, 44).
    float const curve[] = {60, 144, 140, 80, 200, 60, 300, 44};
    c.polyline(curve, 4, 2.0f, c.color("accent"));
    c.strokeRect(60, 34, 250, 110, 1.0f, c.color("line"));
    c.text(60, 120, 250, 20, "Ratio 4:1, a long text that shrinks", 18, 1, c.color("text-dim"));
}

void icons(juce::Graphics& g) {
    g.fillAll(theme().base);
    drawLogo(g, 10, 10, 300);
    drawMetronome(g, 10, 60, 40, theme().text, theme().accent, true);
    for (int m = 0; m < 4; ++m) drawLoopModeIcon(g, 70 + 30 * m, 60, 25, static_cast<LoopMode>(m));
    for (int k = 0; k < 4; ++k) drawFileIcon(g, k, theme().text, 200 + 20.0f * k, 66);
}

// The name becomes the last part of the file name; std::function lets plain functions and the
// splash lambda share one list.
struct Picture {
    char const* name;
    std::function<void(juce::Graphics&)> draw;
};

}  // namespace

int main(int argc, char** argv) {
    // A relative folder is resolved against the working directory, while an absolute path is taken
    // as it is.
    juce::File const dir = juce::File::getCurrentWorkingDirectory().getChildFile(argc > 1 ? argv[1] : "ui-gallery");
    if (!dir.createDirectory()) {
        std::fprintf(stderr, "[orvelin] gallery: cannot make %s\n", dir.getFullPathName().toRawUTF8());
        return 1;
    }
    fonts::installBundledFonts();
    std::vector<Picture> const pictures{
        {"list", listPage},   {"dialog", dialog}, {"rows-dialog", rowsDialog}, {"name-edit", nameEdit},
        {"grid", grid},       {"wizard", wizard}, {"canvas", canvasPage},      {"icons", icons},
        {"splash", [](juce::Graphics& g) { drawSplash(g, 320, 240); }},
    };
    struct Look {
        char const* name;
        char const* theme;
        bool pixel;
    } const looks[] = {{"orvelin", "Orvelin", false}, {"mpc60", "MPC60", false}, {"pixel", "Orvelin", true}};
    int written = 0;
    // Three looks times nine pictures make 27 files. Theme and pixel mode are global, so both are
    // set before a look's pictures are drawn.
    for (Look const& look : looks) {
        // The look's theme must equal a display name exactly; without a match the previous theme
        // stays in force.
        for (int i = 0; i < kBuiltinThemes; ++i)
            if (juce::String(themeDisplayName(i)) == look.theme) theme() = themeByIndex(i);
        fonts::applyPixelMode(look.pixel);
        for (Picture const& p : pictures) {
            juce::Image img(juce::Image::RGB, 320, 240, true);
            {
                // The inner scope ends the Graphics object before the image is encoded, so that
                // all drawing has reached the pixels.
                juce::Graphics g(img);
                p.draw(g);
            }
            juce::File const f = dir.getChildFile(juce::String(look.name) + "-" + p.name + ".png");
            // FileOutputStream appends to an existing file, so without the delete a second run
            // would put the new PNG behind the old one.
            f.deleteFile();
            juce::FileOutputStream out(f);
            juce::PNGImageFormat png;
            // The first failure ends the run with code 1; pictures written before it stay in the
            // folder.
            if (!out.openedOk() || !png.writeImageToStream(img, out)) {
                std::fprintf(stderr, "[orvelin] gallery: cannot write %s\n", f.getFullPathName().toRawUTF8());
                return 1;
            }
            ++written;
        }
    }
    std::printf("[orvelin] gallery: %d pictures in %s\n", written, dir.getFullPathName().toRawUTF8());
    return 0;
}

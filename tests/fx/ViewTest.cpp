// The page view: values as the knobs show them, rows and fields.

#include <gtest/gtest.h>

#include <string>

#include "ClapTestHost.h"
#include "fx/Dsp.h"
#include "fx/ValueText.h"

namespace orvl::fx {
namespace {

// Drives View against a canvas that records its draw calls instead of painting them. A test writes
// raw parameter values into the canvas, calls View methods, then reads the recorded draws back in
// call order, so the index given to draw() depends on how many calls came before it. Colours are
// compared by theme role. Views without a host are tried as well: they fall back to parameter
// defaults and have to survive drawing calls.
EffectDef pageDef() {
    EffectDef d;
    d.id = "test.page";
    d.params = {db("GAIN", -24.0f, 24.0f, 3.0f), choice("MODE", {"Plate", "Hall", "Room"}, 1.0f)};
    return d;
}

// The view keeps the addresses of this object's own canvas and def, so a Page has to stay where it
// was built; a copy's view would still point into the original.
struct Page {
    EffectDef def = pageDef();
    th_canvas canvas;
    View v;
    Page() {
        th_canvas_init(&canvas);
        v.host = &canvas;
        v.fns = th_screen_host();
        v.effect = &def;
    }
    th_draw const& draw(int i) const { return canvas.draws[i]; }
};

std::uint32_t role(char const* r) { return th_role_color(r); }

TEST(View, ValuesAsTheKnobsShowThem) {
    Page p;
    // Both raw values need correcting on the way out: 40 is above GAIN's limit and reads as 24,
    // and 1.6 rounds to choice 2, the third name, "Room".
    p.canvas.values[0] = 40.0;
    p.canvas.values[1] = 1.6;
    EXPECT_EQ(p.v.value(0), 24.0f);
    EXPECT_EQ(p.v.value(1), 2.0f);
    // The definition has two parameters, so -1 and 2 lie just outside on either side and read as
    // 0.
    EXPECT_EQ(p.v.value(-1), 0.0f);
    EXPECT_EQ(p.v.value(2), 0.0f);
    EXPECT_EQ(p.v.valueText(1), "Room");
    View bare;
    bare.effect = &p.def;
    // With no host to ask, a valid index gives the parameter's default, while an invalid one still
    // gives 0.
    EXPECT_EQ(bare.value(0), 3.0f);
    EXPECT_EQ(bare.value(1), 1.0f);
    EXPECT_EQ(bare.value(2), 0.0f);
}

TEST(View, ValueTextPrefersTheEffectsOwnText) {
    Page p;
    // The function receives the whole value array, so GAIN's text can depend on MODE. An empty
    // result hands the text back to the parameter's own formatting, which is why MODE itself still
    // reads "Room".
    p.def.textWith = [](std::uint32_t i, float const* v) {
        return i == 0 && v[1] == 2.0f ? std::string("synced") : std::string();
    };
    p.canvas.values[0] = 1.0;
    p.canvas.values[1] = 1.0;
    EXPECT_EQ(p.v.valueText(0), "+1.0 dB");
    p.canvas.values[1] = 2.0;
    EXPECT_EQ(p.v.valueText(0), "synced");
    EXPECT_EQ(p.v.valueText(1), "Room");
    EXPECT_EQ(p.v.valueText(7), "");
}

TEST(View, RowOffTheCursor) {
    Page p;
    p.canvas.values[0] = -3.0;
    p.v.row(10, 40, 200, 24, 0, "", false);
    ASSERT_EQ(p.canvas.count, 2);
    th_draw const& label = p.draw(0);
    EXPECT_STREQ(label.text, "GAIN");
    EXPECT_FLOAT_EQ(label.x, 18);
    EXPECT_FLOAT_EQ(label.y, 40);
    // The label and value split the row 55 to 45. At 200 wide the label is 110 less its inset of
    // 8, or 102, and the value starts at 120 and is 90 less 4, or 86.
    EXPECT_FLOAT_EQ(label.w, 0.55f * 200 - 8);
    EXPECT_FLOAT_EQ(label.h, 24);
    EXPECT_EQ(label.size, 16u);
    EXPECT_EQ(label.align, 0u);
    EXPECT_EQ(label.argb, role("text-dim"));
    th_draw const& value = p.draw(1);
    EXPECT_STREQ(value.text, "-3.0 dB");
    EXPECT_FLOAT_EQ(value.x, 10 + 0.55f * 200);
    EXPECT_FLOAT_EQ(value.w, 0.45f * 200 - 4);
    EXPECT_EQ(value.size, 18u);
    EXPECT_EQ(value.align, 2u);
    EXPECT_EQ(value.argb, role("text"));

    Page dim;
    // An explicit label replaces the parameter's name, and the final true dims the value.
    dim.v.row(0, 0, 100, 20, 1, "TYPE", true);
    EXPECT_STREQ(dim.draw(0).text, "TYPE");
    EXPECT_EQ(dim.draw(1).argb, role("text-dim"));
}

TEST(View, RowUnderTheCursor) {
    Page p;
    p.v.cursor = 1;
    p.v.row(10, 40, 200, 24, 1, "", false);
    // The cursor's bar is drawn first, so the label moves to draw 1 and the value to draw 2.
    ASSERT_EQ(p.canvas.count, 3);
    EXPECT_STREQ(p.draw(0).op, "fill");
    EXPECT_FLOAT_EQ(p.draw(0).x, 10);
    EXPECT_FLOAT_EQ(p.draw(0).y, 42);
    EXPECT_FLOAT_EQ(p.draw(0).w, 4);
    EXPECT_FLOAT_EQ(p.draw(0).h, 20);
    EXPECT_EQ(p.draw(0).argb, role("accent"));
    EXPECT_EQ(p.draw(1).argb, role("text-dim"));
    EXPECT_EQ(p.draw(2).argb, role("accent"));

    Page e;
    e.v.cursor = 1;
    e.v.editing = true;
    e.v.row(10, 40, 200, 24, 1, "", false);
    ASSERT_EQ(e.canvas.count, 3);
    EXPECT_FLOAT_EQ(e.draw(0).w, 200);
    std::uint32_t const onAccent = role("on-accent");
    // While editing, the label keeps the on-accent colour bits and takes 70% of the alpha; an
    // alpha of 200 would become 140.
    std::uint32_t const alpha = static_cast<std::uint32_t>(std::lround(((onAccent >> 24) & 0xFF) * 0.7));
    EXPECT_EQ(e.draw(1).argb, (alpha << 24) | (onAccent & 0xFFFFFF));
    EXPECT_EQ(e.draw(2).argb, onAccent);
}

TEST(View, FieldBoxes) {
    Page p;
    p.canvas.values[1] = 1.0;
    // The 40 high box loses 2 at the top and bottom, and the remaining 36 is shared: the label
    // covers 62 to 80 and the value 80 to 98.
    p.v.field(20, 60, 100, 40, 1, "", false);
    ASSERT_EQ(p.canvas.count, 2);
    EXPECT_FLOAT_EQ(p.draw(0).x, 28);
    EXPECT_FLOAT_EQ(p.draw(0).y, 62);
    EXPECT_FLOAT_EQ(p.draw(0).w, 90);
    EXPECT_FLOAT_EQ(p.draw(0).h, 18);
    EXPECT_EQ(p.draw(0).size, 16u);
    EXPECT_STREQ(p.draw(1).text, "Hall");
    EXPECT_FLOAT_EQ(p.draw(1).y, 80);
    EXPECT_FLOAT_EQ(p.draw(1).h, 18);
    EXPECT_EQ(p.draw(1).size, 18u);
    EXPECT_EQ(p.draw(1).align, 0u);
}

TEST(View, NothingToDraw) {
    Page p;
    p.v.row(0, 0, 100, 20, 5, "", false);
    p.v.row(0, 0, 100, 20, -1, "", false);
    p.v.field(0, 0, 100, 40, -1, "", false);
    EXPECT_EQ(p.canvas.count, 0) << "no label and no value, and -1 is never under the cursor";
    float const one[2] = {1, 2};
    // One point makes no line, so poly records nothing.
    p.v.poly(one, 1, 0, 1);
    EXPECT_EQ(p.canvas.count, 0);

    View bare;
    EffectDef const def = pageDef();
    bare.effect = &def;
    // Cursor 0 puts the row below under the cursor, so its highlight is also tried without a host.
    bare.cursor = 0;
    bare.row(0, 0, 100, 20, 0, "", false);
    bare.title("x");
    bare.circle(5, 5, 3, 0, 1);
    bare.redraw();
    EXPECT_EQ(bare.color("text"), 0xFFFFFFFFu) << "white without a host";
}

TEST(View, HelpersForwardToTheHost) {
    Page p;
    p.v.title("Orvelin Test");
    p.v.title("Orvelin Test", "Low");
    p.v.circle(50, 50, 10, 0xFF112233, 1);
    p.v.stroke(1, 2, 3, 4, 0xFF000000, 1);
    p.v.meter(0, 0, 4, 50, 0.5f, 0.7f, true);
    p.v.redraw();
    // The second title records two draws, its text and the one on the right, so circle, stroke and
    // meter follow as draws 3 to 5. The redraw request has its own counter.
    ASSERT_EQ(p.canvas.count, 6);
    EXPECT_STREQ(p.draw(0).text, "Orvelin Test");
    EXPECT_FLOAT_EQ(p.draw(0).x, 8);
    EXPECT_FLOAT_EQ(p.draw(0).w, 304);
    EXPECT_FLOAT_EQ(p.draw(0).h, 26);
    EXPECT_EQ(p.draw(0).size, 22u);
    EXPECT_EQ(p.draw(0).align, 0u);
    EXPECT_EQ(p.draw(0).argb, role("text"));
    EXPECT_STREQ(p.draw(2).text, "Low");
    EXPECT_FLOAT_EQ(p.draw(2).x, 160);
    // The right-hand text ends at 160 + 152 = 312, the same edge as the title's 8 + 304.
    EXPECT_FLOAT_EQ(p.draw(2).w, 152);
    EXPECT_EQ(p.draw(2).size, 18u);
    EXPECT_EQ(p.draw(2).align, 2u);
    EXPECT_EQ(p.draw(2).argb, role("text-dim"));
    EXPECT_STREQ(p.draw(3).op, "polyline");
    // For a polyline the canvas keeps the number of points in w, not a width.
    EXPECT_FLOAT_EQ(p.draw(3).w, 33) << "points";
    EXPECT_EQ(p.draw(3).argb, 0xFF112233u);
    EXPECT_STREQ(p.draw(4).op, "stroke");
    EXPECT_STREQ(p.draw(5).op, "meter");
    EXPECT_EQ(p.canvas.redraws, 1);
}

}  // namespace
}  // namespace orvl::fx

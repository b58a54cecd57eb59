#pragma once
// A juce::LowLevelGraphicsContext that draws nothing and logs what it is
// asked to draw, in device coordinates: filled rectangles and paths, lines,
// images, clips, and runs of glyphs with their text, colour, font and bounds.
// Tests wrap it in a juce::Graphics and read `ops`. JUCE hands over glyphs
// one by one: a run is the glyphs on one baseline in one font and colour, a
// gap of about a space read as a space, a wider gap or a new font starting
// another run.

#include <string>
#include <vector>

#include <juce_graphics/juce_graphics.h>

namespace orvl::test {

struct DrawOp {
    enum class Kind { rect, path, line, image, text, clip };
    Kind kind = Kind::rect;
    juce::Rectangle<float> bounds;  // after the transform; a clip's new clip bounds
    juce::Colour colour;            // fill colour with the opacity applied
    bool gradient = false;
    juce::Font font;                // text only
    std::string text;               // text only: the glyphs read back as UTF-8
};

class RecordingContext : public juce::LowLevelGraphicsContext {
public:
    explicit RecordingContext(juce::Rectangle<int> device = {0, 0, 320, 240});

    std::vector<DrawOp> ops;

    // Helpers for tests.
    std::vector<DrawOp> ofKind(DrawOp::Kind k) const;
    std::vector<DrawOp> texts() const { return ofKind(DrawOp::Kind::text); }
    // The first text run holding `s`, or nullptr.
    DrawOp const* findText(std::string const& s) const;

    bool isVectorDevice() const override { return false; }
    void setOrigin(juce::Point<int> o) override;
    void addTransform(juce::AffineTransform const& t) override;
    float getPhysicalPixelScaleFactor() override { return 1.0f; }
    bool clipToRectangle(juce::Rectangle<int> const& r) override;
    bool clipToRectangleList(juce::RectangleList<int> const& r) override;
    void excludeClipRectangle(juce::Rectangle<int> const&) override {}
    void clipToPath(juce::Path const& p, juce::AffineTransform const& t) override;
    void clipToImageAlpha(juce::Image const& i, juce::AffineTransform const& t) override;
    bool clipRegionIntersects(juce::Rectangle<int> const& r) override;
    juce::Rectangle<int> getClipBounds() const override;
    bool isClipEmpty() const override { return state().clip.isEmpty(); }
    void saveState() override { stack.push_back(state()); }
    void restoreState() override;
    void beginTransparencyLayer(float) override { saveState(); }
    void endTransparencyLayer() override { restoreState(); }
    void setFill(juce::FillType const& f) override { state().fill = f; }
    void setOpacity(float o) override { state().fill.setOpacity(o); }
    void setInterpolationQuality(juce::Graphics::ResamplingQuality) override {}
    void fillRect(juce::Rectangle<int> const& r, bool) override { fillRect(r.toFloat()); }
    void fillRect(juce::Rectangle<float> const& r) override;
    void fillRectList(juce::RectangleList<float> const& list) override;
    void fillPath(juce::Path const& p, juce::AffineTransform const& t) override;
    void drawImage(juce::Image const& i, juce::AffineTransform const& t) override;
    void drawLine(juce::Line<float> const& l) override;
    // Every text drawing sets its font first: a new run starts there.
    void setFont(juce::Font const& f) override {
        state().font = f;
        newRun = true;
    }
    juce::Font const& getFont() override { return state().font; }
    void drawGlyph(int glyph, juce::AffineTransform const& t) override;

private:
    struct State {
        juce::AffineTransform transform;
        juce::Rectangle<int> clip;  // device coordinates
        juce::FillType fill;
        juce::Font font;
    };
    std::vector<State> stack;
    State& state() { return stack.back(); }
    State const& state() const { return stack.back(); }
    DrawOp make(DrawOp::Kind k, juce::Rectangle<float> r) const;
    juce::Rectangle<int> toDevice(juce::Rectangle<int> r) const;
    float lastGlyphEnd = 0;
    float lastGlyphX = 0;
    bool newRun = true;
};

}  // namespace orvl::test

/*
 * Records JUCE drawing calls as a list of ops in device coordinates, so that what was drawn can be
 * searched by kind or by text. Clip, origin and transform calls change the current state; a
 * drawing call passes its box through make(), which applies that state's transform and fill, and
 * appends the result to ops. The clip is tracked and reported but never trims or drops an op, so
 * something drawn wholly outside it is still recorded. Glyphs arrive one at a time and are joined
 * into readable runs by drawGlyph, which depends on the order of the calls.
 */
#include "RecordingContext.h"

#include <map>

namespace orvl::test {

namespace {

// Glyph number to character for a typeface, for the characters screens draw.
std::map<int, juce::juce_wchar> const& glyphChars(juce::Typeface* face) {
    // Built once per typeface and kept. A null face keeps an empty map, so its glyphs all read as
    // "?".
    static std::map<juce::Typeface*, std::map<int, juce::juce_wchar>> all;
    auto [it, added] = all.try_emplace(face);
    if (added && face != nullptr) {
        juce::String chars;
        for (juce::juce_wchar c = 0x21; c < 0x7F; ++c) chars += juce::String::charToString(c);
        for (juce::juce_wchar c = 0xA1; c < 0x180; ++c) chars += juce::String::charToString(c);
        for (juce::juce_wchar c : {0x2013, 0x2026, 0x2192, 0x2212, 0x2260, 0x25B6, 0x25C0, 0x27E9, 0x3BC})
            chars += juce::String::charToString(c);
        juce::Array<int> glyphs;
        juce::Array<float> xs;
        face->getGlyphPositions(chars, glyphs, xs);
        auto p = chars.getCharPointer();
        for (int i = 0; i < glyphs.size() && !p.isEmpty(); ++i) {
            juce::juce_wchar const c = p.getAndAdvance();
            // Pairs the i-th glyph with the i-th character. When two characters share a glyph the
            // first one stays, so ASCII wins over the later ranges.
            it->second.try_emplace(glyphs[i], c);
        }
    }
    return it->second;
}

}  // namespace

// The bottom state starts with the whole device as its clip; restoreState never pops it, so
// unbalanced restores leave a usable state.
RecordingContext::RecordingContext(juce::Rectangle<int> device) {
    State s;
    s.clip = device;
    s.fill = juce::FillType(juce::Colours::black);
    stack.push_back(s);
}

std::vector<DrawOp> RecordingContext::ofKind(DrawOp::Kind k) const {
    std::vector<DrawOp> out;
    for (auto const& op : ops)
        if (op.kind == k) out.push_back(op);
    return out;
}

// Gives the first match in drawing order, as a pointer into ops. The text must lie within one run.
DrawOp const* RecordingContext::findText(std::string const& s) const {
    for (auto const& op : ops)
        if (op.kind == DrawOp::Kind::text && op.text.find(s) != std::string::npos) return &op;
    return nullptr;
}

void RecordingContext::setOrigin(juce::Point<int> o) {
    // The new offset applies before the existing transform: under a scale of 2, an origin of (10,
    // 5) moves drawing by (20, 10) device pixels.
    state().transform = juce::AffineTransform::translation(o.toFloat()).followedBy(state().transform);
}

void RecordingContext::addTransform(juce::AffineTransform const& t) {
    state().transform = t.followedBy(state().transform);
}

// Rounds outwards: a width of 3 from 0 at scale 1.5 ends at 4.5 and becomes 5.
juce::Rectangle<int> RecordingContext::toDevice(juce::Rectangle<int> r) const {
    return r.toFloat().transformedBy(state().transform).getSmallestIntegerContainer();
}

bool RecordingContext::clipToRectangle(juce::Rectangle<int> const& r) {
    state().clip = state().clip.getIntersection(toDevice(r));
    ops.push_back(make(DrawOp::Kind::clip, {}));
    // Set after make(), because the clip is already in device coordinates and must not be
    // transformed again.
    ops.back().bounds = state().clip.toFloat();
    return !state().clip.isEmpty();
}

bool RecordingContext::clipToRectangleList(juce::RectangleList<int> const& r) {
    // Clips to the box around the whole list, so gaps between its rectangles count as inside.
    return clipToRectangle(r.getBounds());
}

void RecordingContext::clipToPath(juce::Path const& p, juce::AffineTransform const& t) {
    auto const b = p.getBounds().transformedBy(t).transformedBy(state().transform).getSmallestIntegerContainer();
    state().clip = state().clip.getIntersection(b);
    ops.push_back(make(DrawOp::Kind::clip, {}));
    ops.back().bounds = state().clip.toFloat();
}

// Narrows the clip to the image's box whatever its alpha, and records no op.
void RecordingContext::clipToImageAlpha(juce::Image const& i, juce::AffineTransform const& t) {
    auto const b = i.getBounds().toFloat().transformedBy(t).transformedBy(state().transform);
    state().clip = state().clip.getIntersection(b.getSmallestIntegerContainer());
}

bool RecordingContext::clipRegionIntersects(juce::Rectangle<int> const& r) {
    return state().clip.intersects(toDevice(r));
}

juce::Rectangle<int> RecordingContext::getClipBounds() const {
    return state().clip.toFloat().transformedBy(state().transform.inverted()).getSmallestIntegerContainer();
}

void RecordingContext::restoreState() {
    if (stack.size() > 1) stack.pop_back();
}

DrawOp RecordingContext::make(DrawOp::Kind k, juce::Rectangle<float> r) const {
    DrawOp op;
    op.kind = k;
    op.bounds = r.transformedBy(state().transform);
    auto const& f = state().fill;
    op.gradient = f.isGradient();
    // A gradient or image fill has no single colour, so here the alpha is what carries its
    // opacity.
    op.colour = f.isColour() ? f.colour : f.colour.withAlpha(f.getOpacity());
    return op;
}

void RecordingContext::fillRect(juce::Rectangle<float> const& r) {
    if (r.isEmpty()) return;
    ops.push_back(make(DrawOp::Kind::rect, r));
}

void RecordingContext::fillRectList(juce::RectangleList<float> const& list) {
    for (auto const& r : list) fillRect(r);
}

void RecordingContext::fillPath(juce::Path const& p, juce::AffineTransform const& t) {
    ops.push_back(make(DrawOp::Kind::path, p.getBounds().transformedBy(t)));
}

void RecordingContext::drawImage(juce::Image const& i, juce::AffineTransform const& t) {
    ops.push_back(make(DrawOp::Kind::image, i.getBounds().toFloat().transformedBy(t)));
}

void RecordingContext::drawLine(juce::Line<float> const& l) {
    ops.push_back(make(DrawOp::Kind::line, juce::Rectangle<float>(l.getStart(), l.getEnd())));
}

void RecordingContext::drawGlyph(int glyph, juce::AffineTransform const& t) {
    auto const& font = state().font;
    auto const& chars = glyphChars(font.getTypefacePtr().get());
    auto const found = chars.find(glyph);
    juce::String const ch = found != chars.end() ? juce::String::charToString(found->second) : juce::String("?");
    float const width = font.getStringWidthFloat(ch);
    // The glyph's box: origin on the baseline, in the font's own units.
    juce::Rectangle<float> box(0, -font.getAscent(), width, font.getHeight());
    // The glyph's own transform applies first, then the state's.
    DrawOp op = make(DrawOp::Kind::text, box.transformedBy(t));
    op.font = font;
    op.text = ch.toStdString();
    if (!ops.empty() && !newRun) {
        auto& last = ops.back();
        // JUCE draws no glyph for a space: a gap as wide as one stands for it;
        // a wider gap starts another text.
        float const space = font.getStringWidthFloat(" ") * std::abs(state().transform.mat00);
        float const gap = op.bounds.getX() - lastGlyphEnd;
        // A run goes on only rightwards on the same top edge, in the same font and colour, with no
        // other op between. With a space 4 wide, a gap of 1 joins directly, 4 adds a space (over
        // 2.4), and 6 or more starts a new text.
        bool const sameRun = last.kind == DrawOp::Kind::text && last.colour == op.colour && last.font == op.font &&
                             last.bounds.getY() == op.bounds.getY() && op.bounds.getX() > lastGlyphX &&
                             gap < 1.5f * space;
        if (sameRun) {
            if (gap > 0.6f * space) last.text += " ";
            last.text += op.text;
            last.bounds = last.bounds.getUnion(op.bounds);
            lastGlyphEnd = op.bounds.getRight();
            lastGlyphX = op.bounds.getX();
            return;
        }
    }
    lastGlyphEnd = op.bounds.getRight();
    lastGlyphX = op.bounds.getX();
    newRun = false;
    ops.push_back(std::move(op));
}

}  // namespace orvl::test

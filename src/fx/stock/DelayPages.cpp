/*
 * Turns echo levels and times into canvas lines for the delay pages. For the bar pictures,
 * echoBack comes first because its fill would cover the marks, and echoFrame last so that the
 * border lies on top. The strip follows the same order, with echoStrip before the echoes and
 * stripFrame after them.
 */
#include "fx/stock/DelayPages.h"

#include <cmath>
#include <cstdio>

namespace orvl::fx {

namespace acvdelay {

EchoBox echoBox(int secondColumn) {
    if (secondColumn <= 0)
        return {};
    // The bottom edge stays at 156 whatever the top: a secondColumn of 3 gives top 129.5 and
    // height 26.5.
    float const top = 28.0f + 32.5f * static_cast<float>(secondColumn) + 4.0f;
    return {top, 156.0f - top};
}

float barHeight(EchoBox const& box, float level) {
    // Written as a negated test so that NaN also gives no bar, and log10 does not see zero.
    if (!(level > 0.0001f))
        return 0.0f;
    // 0 dB gives 1, -24 dB gives 0.5 and -48 dB gives 0; louder levels stop at the full reach.
    float const g = 1.0f + 20.0f * std::log10(level) / 48.0f;
    return g < 0.0f ? 0.0f : box.reach() * (g < 1.0f ? g : 1.0f);
}

void echoBack(View const& view, EchoBox const& box, float dryLevel) {
    view.fill(164, box.top, 152, box.height, view.color("inset"));
    float const mid = box.mid();
    view.line(164, mid, 316, mid, view.color("line"), 1);
    float const b = barHeight(box, dryLevel);
    if (b > 0.0f)
        view.line(172, mid - b, 172, mid + b, view.color("text-dim"), 3);
}

void echoMark(View const& view, EchoBox const& box, float x, float up, float down) {
    if (up > 0.0f || down > 0.0f)
        view.line(x, box.mid() - up, x, box.mid() + down, view.color("accent"), 3);
}

void echoFrame(View const& view, EchoBox const& box) { view.stroke(164, box.top, 152, box.height, view.color("line"), 1); }

}  // namespace acvdelay

namespace o2 {

void echoStrip(View const& view, float beat, float span) {
    view.fill(118, 29, 198, 34, view.color("inset"));
    // beat must be above 0, since the loop ends only once c x beat reaches span.
    for (int c = 1; static_cast<float>(c) * beat < span; ++c) {
        float const x = stripX(static_cast<float>(c) * beat, span);
        view.line(x, 29, x, 63, view.color(c % 4 == 0 ? "text-dim" : "line"), 1);
    }
    view.line(118, 46, 316, 46, view.color("line"), 1);
    view.fill(118, 31, 3, 30, view.color("text"));
}

void stripFrame(View const& view) { view.stroke(118, 29, 198, 34, view.color("line"), 1); }

std::string delayText(float seconds) {
    char buf[32];
    if (seconds >= 1.0f)
        std::snprintf(buf, sizeof buf, "%.2f s", seconds);
    else
        std::snprintf(buf, sizeof buf, "%ld ms", std::lround(1000.0f * seconds));
    return buf;
}

}  // namespace o2

}  // namespace orvl::fx

#pragma once
// A Flex Beat pattern: a name and two envelopes over four beats, the delay
// the main mix is read back at and its gain. Read from documents by the
// files, played by the engine's Flex Beat.

#include <cstdint>
#include <string>
#include <vector>

namespace orvl::flex {

// A bank holds this many patterns; 0 is "Empty".
inline constexpr int kFlexPatterns = 16;

namespace shape {
// A segment's shape at t in 0..1 (0 start point, 1 end point); c..f are the
// neighbour terms of the spline shape (10).
double eval(int shape, double t, double curve, double c, double d, double e, double f);
}  // namespace shape

struct Env {
    struct Point {
        double x = 0.0;  // beats, 0 to 4
        double y = 0.0;
        float curve = 0.0f;     // -1 to 1
        std::int32_t shape = 0;  // 0 to 10; governs the segment that ends here
    };
    std::vector<Point> points;
    bool on = true;

    double at(double x) const;
};

struct Preset {
    std::string name;
    Env time;  // 1 live, lower replays the past
    Env gain;
};

}  // namespace orvl::flex

/*
 * Checks how knob movement becomes a parameter value. fxk::stepped moves a value by a number of
 * detents, while fxToTravel and fxFromTravel convert between a value and a position from 0 to 1.
 * Results are held inside the parameter's range, and 200 detents cross the whole of a linear or
 * logarithmic one.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "sequencer/FxTravel.h"

namespace orvl {
namespace {

FxParam range(double lo, double hi) {
    FxParam p;
    p.min = lo;
    p.max = hi;
    return p;
}

TEST(FxSteps, EachKindOfParameterMovesByItsOwnRule) {
    FxParam choice = range(0, 3);
    choice.stepped = true;
    choice.step = 0.7;  // a stepped parameter ignores its step
    FxParam halves = range(-24, 24);
    // The value goes to the nearest multiple before it moves: 3.2 becomes 3.0, then one detent
    // gives 3.5 or 2.5.
    halves.step = 0.5;
    FxParam thirds = range(0.1, 1);
    // The grid is 0, 0.3, 0.6, so one detent up from the minimum of 0.1 lands on 0.3, not 0.4.
    thirds.step = 0.3;
    FxParam const linear = range(0, 100);
    FxParam log = range(20, 20000);
    // The range spans a ratio of 1000, so a detent multiplies by the 200th root of it, about
    // 1.035. A hundred of them give 20 * 31.62 = 632.5.
    log.logScale = true;
    struct Case {
        char const* what;
        FxParam const* p;
        double value;
        int detents;
        double expected;
    } const cases[] = {
        {"stepped one up", &choice, 1, 1, 2},
        {"stepped past the top", &choice, 1, 5, 3},
        {"stepped below the bottom", &choice, 0, -1, 0},
        {"stepped 1.4 rounds down", &choice, 1.4, 0, 1},
        {"stepped 2.5 rounds away from zero", &choice, 2.5, 0, 3},
        {"step 0.5 up from 3.2", &halves, 3.2, 1, 3.5},
        {"step 0.5 down from 3.2", &halves, 3.2, -1, 2.5},
        {"step multiples count from zero", &thirds, 0.1, 1, 0.3},
        {"a step reaches a minimum off its grid", &thirds, 0.3, -1, 0.1},
        {"linear one detent", &linear, 50, 1, 50.5},
        {"linear 200 detents cross the range", &linear, 0, 200, 100},
        {"linear value outside is clamped first", &linear, 140, -1, 99.5},
        {"log 200 detents", &log, 20, 200, 20000},
        {"log 100 detents is the geometric middle", &log, 20, 100, 20.0 * std::sqrt(1000.0)},
        {"log down from the top by equal ratios", &log, 20000, -100, 20.0 * std::sqrt(1000.0)},
    };
    for (Case const& c : cases)
        EXPECT_NEAR(fxk::stepped(*c.p, c.value, c.detents), c.expected, 1e-9) << c.what;
}

TEST(FxSteps, TravelIsTheInverseOfTheKnobsValue) {
    FxParam const linear = range(-10, 30);
    FxParam log = range(20, 20000);
    // Travel follows the ratio to the minimum: 2000 is 100 times 20, and log 100 / log 1000 = 2/3.
    log.logScale = true;
    FxParam logFromZero = range(0, 10);
    logFromZero.logScale = true;  // moves linearly: no ratio from 0
    struct Case {
        FxParam const* p;
        double value;
        double travel;
    } const cases[] = {
        {&linear, -10, 0},  {&linear, 10, 0.5},    {&linear, 30, 1},   {&linear, -50, 0}, {&linear, 99, 1},
        {&linear, NAN, 0},  {&log, 20, 0},         {&log, 20000, 1},   {&log, 2000, 2.0 / 3.0},
        {&log, 1, 0},       {&logFromZero, 2.5, 0.25},
    };
    for (Case const& c : cases) {
        EXPECT_NEAR(fxToTravel(*c.p, c.value), c.travel, 1e-12) << c.value;
        // Only values inside the range can come back: 99 is clamped to travel 1, which returns as
        // 30. NAN fails both comparisons and is left out too.
        if (c.value >= c.p->min && c.value <= c.p->max) {
            EXPECT_NEAR(fxFromTravel(*c.p, fxToTravel(*c.p, c.value)), c.value, 1e-9) << c.value;
        }
    }
}

}  // namespace
}  // namespace orvl

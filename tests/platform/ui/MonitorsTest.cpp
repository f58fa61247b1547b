// A window's proportions as whole numbers for the window manager's aspect hint: the least numbers
// that give them to a millionth, so that a window manager holding a 16:9 content to the hint keeps
// 640 x 360 (889:500, a ratio kept to a thousandth, made it 640 x 359).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/ui/Monitors.h"

TEST(MonitorsTest, ProportionsAreTheLeastWholeNumbersThatGiveThem) {
    const struct {
        double aspect;
        std::pair<int, int> ratio;
    } cases[] = {
        {1280.0 / 720.0, {16, 9}},  {426.0 / 240.0, {71, 40}},   {1366.0 / 768.0, {683, 384}}, {4.0 / 3.0, {4, 3}},
        {720.0 / 1280.0, {9, 16}},  {1.0, {1, 1}},               {2.39, {239, 100}},           {3840.0 / 1600.0, {12, 5}},
        {0.0, {0, 0}},              {-1.5, {0, 0}},              {std::nan(""), {0, 0}},
        {std::numeric_limits<double>::infinity(), {0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(ui::ratioOf(c.aspect), c.ratio) << c.aspect;
    // Whatever the numbers, 640 wide takes the height the proportions give.
    for (const double aspect : {16.0 / 9.0, 1.85, 2.0, 1920.0 / 1200.0}) {
        const auto [w, h] = ui::ratioOf(aspect);
        EXPECT_NEAR(640.0 * h / w, 640.0 / aspect, 1e-6) << aspect;
    }
}

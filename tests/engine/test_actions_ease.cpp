/*
 * Checks the easing functions on their own, without nodes or frames, by passing in a time and
 * comparing the result with a known value. One table samples the shapes, and a second test holds
 * the curves to their fixed ends.
 */
#include "engine/actions/ActionEase.h"

#include <gtest/gtest.h>

#include <functional>

using namespace engine;

TEST(Easing, CurvesAtSamplePoints)
{
    struct Case {
        const char* name;
        std::function<float(float)> curve;
        float t;
        float expected;
    };
    // For rateOut the exponent is inverted: 0.25 to the power 1/2 is 0.5. The In and Out forms
    // mirror each other, so bounceIn at 0.4 is 1 - 0.7725 = 0.2275. The function bezier blends
    // four plain values, (3 * 0.5 + 3 * 1 + 1) / 8 = 0.6875, while cubicBezier takes t as the
    // horizontal position and must first find the matching point on the curve.
    const Case cases[] = {
        {"rateIn", [](float t) { return easing::rateIn(t, 3); }, 0.5f, 0.125f},
        {"rateOut", [](float t) { return easing::rateOut(t, 2); }, 0.25f, 0.5f},
        {"rateInOut low", [](float t) { return easing::rateInOut(t, 2); }, 0.25f, 0.125f},
        {"rateInOut high", [](float t) { return easing::rateInOut(t, 2); }, 0.75f, 0.875f},
        {"sineIn", easing::sineIn, 0.5f, 0.29289f},
        {"sineOut", easing::sineOut, 0.5f, 0.70711f},
        {"sineInOut", easing::sineInOut, 0.25f, 0.14645f},
        {"exponentialIn", easing::exponentialIn, 0.5f, 0.03125f},
        {"exponentialOut", easing::exponentialOut, 0.5f, 0.96875f},
        {"exponentialInOut", easing::exponentialInOut, 0.25f, 0.015625f},
        {"backIn dips below 0", easing::backIn, 0.3f, -0.08038f},
        {"backOut overshoots 1", easing::backOut, 0.7f, 1.08038f},
        {"backInOut", easing::backInOut, 0.5f, 0.5f},
        {"bounceOut first arc", easing::bounceOut, 0.25f, 0.47266f},
        {"bounceOut second arc", easing::bounceOut, 0.6f, 0.77250f},
        {"bounceOut last arc", easing::bounceOut, 0.95f, 0.98453f},
        {"bounceIn", easing::bounceIn, 0.4f, 0.22750f},
        {"bounceInOut", easing::bounceInOut, 0.5f, 0.5f},
        {"elasticOut", [](float t) { return easing::elasticOut(t, 0.3f); }, 0.5f, 1.01563f},
        {"elasticIn", [](float t) { return easing::elasticIn(t, 0.3f); }, 0.5f, -0.01563f},
        {"bezier ends", [](float t) { return easing::bezier(t, 0.2f, 0.5f, 1, 0.9f); }, 1, 0.9f},
        {"bezier middle", [](float t) { return easing::bezier(t, 0, 0.5f, 1, 1); }, 0.5f, 0.6875f},
        {"cubicBezier linear", [](float t) { return easing::cubicBezier(t, 1 / 3.f, 1 / 3.f, 2 / 3.f, 2 / 3.f); }, 0.3f,
         0.3f},
        // The common "ease" timing curve.
        {"cubicBezier ease", [](float t) { return easing::cubicBezier(t, 0.25f, 0.1f, 0.25f, 1); }, 0.5f, 0.80240f},
        {"cubicBezier steep", [](float t) { return easing::cubicBezier(t, 0.9f, 0, 0.1f, 1); }, 0.5f, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.curve(c.t), c.expected, 2e-4f);
    }
}

TEST(Easing, EveryCurveStartsAtZeroAndEndsAtOne)
{
    const std::function<float(float)> curves[] = {
        [](float t) { return easing::rateIn(t, 2.5f); }, [](float t) { return easing::rateOut(t, 2.5f); },
        [](float t) { return easing::rateInOut(t, 2.5f); }, easing::sineIn, easing::sineOut, easing::sineInOut,
        easing::exponentialIn, easing::exponentialOut, easing::exponentialInOut, easing::backIn, easing::backOut,
        easing::backInOut, easing::bounceIn, easing::bounceOut, easing::bounceInOut,
        [](float t) { return easing::elasticIn(t, 0.3f); }, [](float t) { return easing::elasticOut(t, 0.3f); },
        [](float t) { return easing::elasticInOut(t, 0.45f); },
        [](float t) { return easing::cubicBezier(t, 0.4f, 0, 0.2f, 1); }};
    for (size_t i = 0; i < std::size(curves); ++i) {
        SCOPED_TRACE(i);
        // The plain exponential formula would give 2 to the power -10, about 0.00098, at time 0.
        // That is outside this tolerance, so the ends have to be met properly.
        EXPECT_NEAR(curves[i](0), 0, 1e-4f);
        EXPECT_NEAR(curves[i](1), 1, 1e-4f);
    }
    // Nested easing can feed a curve values below zero; no NaN comes out.
    EXPECT_NEAR(easing::rateIn(-0.5f, 2.5f), -0.17678f, 1e-4f);
}

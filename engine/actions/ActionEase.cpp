/*
 * Reshapes the progress of an interval action: update passes t through a curve and hands the
 * result to the inner action, which is started and stopped along with the wrapper. The curves map
 * 0 to 0 and 1 to 1, apart from bezier with other end values, but back and elastic curves leave
 * that range on the way, so an inner action must accept progress below 0 and above 1. Reversing a
 * wrapper reverses the inner action and swaps or mirrors the curve.
 */
#include "engine/actions/ActionEase.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {
namespace easing {
namespace {
constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kBackOvershoot = 1.70158f;

// pow with a sign, so that overshooting input (below 0 from a nested back
// easing) gives a number instead of NaN.
float signedPow(float t, float exponent) { return t < 0 ? -std::pow(-t, exponent) : std::pow(t, exponent); }
} // namespace

float rateIn(float t, float rate) { return signedPow(t, rate); }
// A rate of 0 has no reciprocal; the curve is then 1 throughout.
float rateOut(float t, float rate) { return rate != 0 ? signedPow(t, 1 / rate) : 1.f; }

float rateInOut(float t, float rate)
{
    // Each half is a rate curve at half size, and they meet at 0.5. With rate 2, t = 0.25 gives
    // 0.5 * 0.5^2 = 0.125 and t = 0.75 gives 1 - 0.125 = 0.875.
    t *= 2;
    if (t < 1)
        return 0.5f * signedPow(t, rate);
    return 1.f - 0.5f * signedPow(2 - t, rate);
}

float sineIn(float t) { return 1 - std::cos(t * kPi / 2); }
float sineOut(float t) { return std::sin(t * kPi / 2); }
float sineInOut(float t) { return -0.5f * (std::cos(kPi * t) - 1); }

// The formula gives 1/1024 at t = 0, so that end is pinned to keep the action from starting with a
// small jump. exponentialOut has the same gap at t = 1.
float exponentialIn(float t) { return t == 0 ? 0.f : std::exp2(10 * (t - 1)); }
float exponentialOut(float t) { return t == 1 ? 1.f : 1 - std::exp2(-10 * t); }

float exponentialInOut(float t)
{
    if (t == 0 || t == 1)
        return t;
    if (t < 0.5f)
        return 0.5f * std::exp2(20 * t - 10);
    return 1 - 0.5f * std::exp2(-20 * t + 10);
}

// Negative until t reaches about 0.63, which is the pull backwards: t = 0.5 gives about -0.088.
// backOut is the same curve turned round and gives about 1.088 there.
float backIn(float t) { return t * t * ((kBackOvershoot + 1) * t - kBackOvershoot); }

float backOut(float t)
{
    t -= 1;
    return t * t * ((kBackOvershoot + 1) * t + kBackOvershoot) + 1;
}

float backInOut(float t)
{
    constexpr float s = kBackOvershoot * 1.525f;
    t *= 2;
    if (t < 1)
        return 0.5f * (t * t * ((s + 1) * t - s));
    t -= 2;
    return 0.5f * (t * t * ((s + 1) * t + s) + 2);
}

float bounceOut(float t)
{
    // Four parabolas with one steepness, each moved to its own centre and lifted so that
    // neighbours meet at 1. Since 2.75^2 is 7.5625, the first reaches 1 at t = 1/2.75; the later
    // ones dip to 0.75, 0.9375 and 0.984375.
    if (t < 1 / 2.75f)
        return 7.5625f * t * t;
    if (t < 2 / 2.75f) {
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}

float bounceIn(float t) { return 1 - bounceOut(1 - t); }

float bounceInOut(float t)
{
    if (t < 0.5f)
        return 0.5f * bounceIn(2 * t);
    return 0.5f * bounceOut(2 * t - 1) + 0.5f;
}

float elasticIn(float t, float period)
{
    if (t == 0 || t == 1 || period <= 0)
        return t;
    // A quarter period of phase puts the sine at -1 when the shifted t is 0, so the curve arrives
    // at exactly the end value. A period of 0 or less never gets here and leaves progress linear.
    const float s = period / 4;
    t -= 1;
    return -std::exp2(10 * t) * std::sin((t - s) * 2 * kPi / period);
}

float elasticOut(float t, float period)
{
    if (t == 0 || t == 1 || period <= 0)
        return t;
    const float s = period / 4;
    return std::exp2(-10 * t) * std::sin((t - s) * 2 * kPi / period) + 1;
}

float elasticInOut(float t, float period)
{
    if (t == 0 || t == 1 || period <= 0)
        return t;
    const float s = period / 4;
    t = t * 2 - 1;
    if (t < 0)
        return -0.5f * std::exp2(10 * t) * std::sin((t - s) * 2 * kPi / period);
    return std::exp2(-10 * t) * std::sin((t - s) * 2 * kPi / period) * 0.5f + 1;
}

float bezier(float t, float p1, float p2, float p3, float p4)
{
    const float u = 1 - t;
    return u * u * u * p1 + 3 * t * u * u * p2 + 3 * t * t * u * p3 + t * t * t * p4;
}

float cubicBezier(float t, float x1, float y1, float x2, float y2)
{
    if (t <= 0)
        return 0;
    if (t >= 1)
        return 1;
    // With both x values in 0..1, x(u) does not turn back, which the bisection below relies on.
    // The y values stay free, so the result may overshoot.
    x1 = std::clamp(x1, 0.f, 1.f);
    x2 = std::clamp(x2, 0.f, 1.f);
    // Polynomial coefficients of x(u) and y(u), each a u^3 + b u^2 + c u.
    const float cx = 3 * x1, bx = 3 * (x2 - x1) - cx, ax = 1 - cx - bx;
    const float cy = 3 * y1, by = 3 * (y2 - y1) - cy, ay = 1 - cy - by;
    auto x = [&](float u) { return ((ax * u + bx) * u + cx) * u; };
    auto y = [&](float u) { return ((ay * u + by) * u + cy) * u; };
    auto dx = [&](float u) { return (3 * ax * u + 2 * bx) * u + cx; };

    // Newton first (fast for usual curves), bisection when the slope is flat.
    float u = t;
    for (int i = 0; i < 8; ++i) {
        const float error = x(u) - t;
        if (std::fabs(error) < 1e-6f)
            return y(u);
        // A nearly flat slope would throw u far away, so Newton gives up and bisection starts
        // again from t. Eight steps without convergence end there too.
        const float slope = dx(u);
        if (std::fabs(slope) < 1e-6f)
            break;
        u -= error / slope;
    }
    float lo = 0, hi = 1;
    u = t;
    for (int i = 0; i < 40; ++i) {
        const float value = x(u);
        if (std::fabs(value - t) < 1e-6f)
            break;
        (value < t ? lo : hi) = u;
        u = (lo + hi) / 2;
    }
    return y(u);
}

} // namespace easing

// ---------------------------------------------------------------- ActionEase

bool ActionEase::initWithAction(IntrusivePtr<ActionInterval> action)
{
    if (!action)
        return false;
    m_inner = std::move(action);
    initWithDuration(m_inner->getDuration());
    return true;
}

IntrusivePtr<ActionInterval> ActionEase::cloneInner() const
{
    return static_pointer_cast<ActionInterval>(m_inner->clone());
}

IntrusivePtr<ActionInterval> ActionEase::reverseInner() const
{
    // Null if the inner action has no reverse or its reverse is not an interval action; the
    // reverse() methods pass that null on.
    return dynamic_pointer_cast<ActionInterval>(m_inner->reverse());
}

void ActionEase::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    m_inner->startWithTarget(target);
}

void ActionEase::stop()
{
    if (m_target)
        m_inner->stop();
    ActionInterval::stop();
}

void ActionEase::update(float t)
{
    if (!m_target)
        return;
    // The snap below applies near 1 and nowhere else: an EaseBezier whose p4 is 0.5 still leaves
    // the inner action half way.
    float eased = ease(t);
    // Land exactly on the end when the curve ends at 1 (float curves miss it by a hair).
    if (t >= 1 && std::fabs(eased - 1) < 1e-4f)
        eased = 1;
    m_inner->update(eased);
}

// ---------------------------------------------------------------- Bezier

IntrusivePtr<EaseBezier> EaseBezier::create(IntrusivePtr<ActionInterval> action, float p1, float p2, float p3, float p4)
{
    auto ease = make_intrusive<EaseBezier>();
    if (!ease->initWithAction(std::move(action)))
        return nullptr;
    ease->m_p[0] = p1;
    ease->m_p[1] = p2;
    ease->m_p[2] = p3;
    ease->m_p[3] = p4;
    return ease;
}

IntrusivePtr<Action> EaseBezier::clone() const { return create(cloneInner(), m_p[0], m_p[1], m_p[2], m_p[3]); }

IntrusivePtr<FiniteTimeAction> EaseBezier::reverse() const
{
    auto inner = reverseInner();
    // The values 0, 0.2, 0.5, 1 become 0, 0.5, 0.8, 1.
    return inner ? create(std::move(inner), 1 - m_p[3], 1 - m_p[2], 1 - m_p[1], 1 - m_p[0]) : nullptr;
}

IntrusivePtr<EaseCubicBezier> EaseCubicBezier::create(IntrusivePtr<ActionInterval> action, float x1, float y1, float x2,
                                                      float y2)
{
    auto ease = make_intrusive<EaseCubicBezier>();
    if (!ease->initWithAction(std::move(action)))
        return nullptr;
    ease->m_x1 = x1;
    ease->m_y1 = y1;
    ease->m_x2 = x2;
    ease->m_y2 = y2;
    return ease;
}

IntrusivePtr<Action> EaseCubicBezier::clone() const { return create(cloneInner(), m_x1, m_y1, m_x2, m_y2); }

IntrusivePtr<FiniteTimeAction> EaseCubicBezier::reverse() const
{
    auto inner = reverseInner();
    // Both control points are turned about the centre and change places: (0.42, 0), (1, 1) becomes
    // (0, 0), (0.58, 1).
    return inner ? create(std::move(inner), 1 - m_x2, 1 - m_y2, 1 - m_x1, 1 - m_y1) : nullptr;
}

} // namespace engine

// Easing: wrappers that run an interval action with its progress reshaped by a
// curve (rate, sine, exponential, back, bounce, elastic, Bezier). The curves
// are plain functions in engine::easing, usable on their own.
//   node->runAction(EaseSineOut::create(MoveBy::create(0.5f, {0, 40})));
#pragma once
#include "engine/actions/Action.h"

namespace engine {

namespace easing {
// t^rate, t^(1/rate), and the two joined at the middle.
float rateIn(float t, float rate);
float rateOut(float t, float rate);
float rateInOut(float t, float rate);
float sineIn(float t);
float sineOut(float t);
float sineInOut(float t);
float exponentialIn(float t);
float exponentialOut(float t);
float exponentialInOut(float t);
// Overshoots backwards before starting / past the end before settling.
float backIn(float t);
float backOut(float t);
float backInOut(float t);
float bounceIn(float t);
float bounceOut(float t);
float bounceInOut(float t);
// period: length of one oscillation as a fraction of the whole (0.3 is usual).
float elasticIn(float t, float period);
float elasticOut(float t, float period);
float elasticInOut(float t, float period);
// A cubic Bezier polynomial of t with four control values: p1 at the start,
// p4 at the end, p2 and p3 shaping the curve between.
float bezier(float t, float p1, float p2, float p3, float p4);
// The curve through (0,0), (x1,y1), (x2,y2), (1,1), read as y for a given x = t
// (x1 and x2 are kept within 0..1 so that each t has one answer).
float cubicBezier(float t, float x1, float y1, float x2, float y2);
} // namespace easing

// Base of every easing wrapper: same duration as the inner action, whose
// update() receives ease(t) instead of t.
class ActionEase : public ActionInterval {
public:
    [[nodiscard]] virtual float ease(float t) const = 0;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    [[nodiscard]] ActionInterval* getInnerAction() const { return m_inner.get(); }

protected:
    bool initWithAction(IntrusivePtr<ActionInterval> action);
    [[nodiscard]] IntrusivePtr<ActionInterval> cloneInner() const;
    [[nodiscard]] IntrusivePtr<ActionInterval> reverseInner() const;

    IntrusivePtr<ActionInterval> m_inner;
};

// An easing by a fixed curve; Reverse is the curve used by reverse().
template <float (*Curve)(float), float (*Reverse)(float)>
class EaseCurve final : public ActionEase {
public:
    static IntrusivePtr<EaseCurve> create(IntrusivePtr<ActionInterval> action)
    {
        auto ease = make_intrusive<EaseCurve>();
        return ease->initWithAction(std::move(action)) ? ease : nullptr;
    }
    [[nodiscard]] float ease(float t) const override { return Curve(t); }
    [[nodiscard]] IntrusivePtr<Action> clone() const override { return create(cloneInner()); }
    [[nodiscard]] IntrusivePtr<FiniteTimeAction> reverse() const override
    {
        auto inner = reverseInner();
        return inner ? EaseCurve<Reverse, Curve>::create(std::move(inner)) : nullptr;
    }
};

// An easing by a curve with one parameter (a rate or a period). The default
// is given in thousandths: clang 14 takes no float template arguments.
template <float (*Curve)(float, float), float (*Reverse)(float, float), int DefaultMilli>
class EaseParameterCurve final : public ActionEase {
public:
    static IntrusivePtr<EaseParameterCurve> create(IntrusivePtr<ActionInterval> action,
                                                   float parameter = DefaultMilli / 1000.f)
    {
        auto ease = make_intrusive<EaseParameterCurve>();
        if (!ease->initWithAction(std::move(action)))
            return nullptr;
        ease->m_parameter = parameter;
        return ease;
    }
    [[nodiscard]] float ease(float t) const override { return Curve(t, m_parameter); }
    [[nodiscard]] float getParameter() const { return m_parameter; }
    [[nodiscard]] IntrusivePtr<Action> clone() const override { return create(cloneInner(), m_parameter); }
    [[nodiscard]] IntrusivePtr<FiniteTimeAction> reverse() const override
    {
        auto inner = reverseInner();
        return inner ? EaseParameterCurve<Reverse, Curve, DefaultMilli>::create(std::move(inner), m_parameter)
                     : nullptr;
    }

private:
    float m_parameter = DefaultMilli / 1000.f;
};

using EaseIn = EaseParameterCurve<&easing::rateIn, &easing::rateOut, 2000>;
using EaseOut = EaseParameterCurve<&easing::rateOut, &easing::rateIn, 2000>;
using EaseInOut = EaseParameterCurve<&easing::rateInOut, &easing::rateInOut, 2000>;
using EaseSineIn = EaseCurve<&easing::sineIn, &easing::sineOut>;
using EaseSineOut = EaseCurve<&easing::sineOut, &easing::sineIn>;
using EaseSineInOut = EaseCurve<&easing::sineInOut, &easing::sineInOut>;
using EaseExponentialIn = EaseCurve<&easing::exponentialIn, &easing::exponentialOut>;
using EaseExponentialOut = EaseCurve<&easing::exponentialOut, &easing::exponentialIn>;
using EaseExponentialInOut = EaseCurve<&easing::exponentialInOut, &easing::exponentialInOut>;
using EaseBackIn = EaseCurve<&easing::backIn, &easing::backOut>;
using EaseBackOut = EaseCurve<&easing::backOut, &easing::backIn>;
using EaseBackInOut = EaseCurve<&easing::backInOut, &easing::backInOut>;
using EaseBounceIn = EaseCurve<&easing::bounceIn, &easing::bounceOut>;
using EaseBounceOut = EaseCurve<&easing::bounceOut, &easing::bounceIn>;
using EaseBounceInOut = EaseCurve<&easing::bounceInOut, &easing::bounceInOut>;
using EaseElasticIn = EaseParameterCurve<&easing::elasticIn, &easing::elasticOut, 300>;
using EaseElasticOut = EaseParameterCurve<&easing::elasticOut, &easing::elasticIn, 300>;
using EaseElasticInOut = EaseParameterCurve<&easing::elasticInOut, &easing::elasticInOut, 450>;

// Progress reshaped by easing::bezier with four control values (0,0,1,1 ... any).
class EaseBezier final : public ActionEase {
public:
    static IntrusivePtr<EaseBezier> create(IntrusivePtr<ActionInterval> action, float p1, float p2, float p3,
                                           float p4);
    [[nodiscard]] float ease(float t) const override { return easing::bezier(t, m_p[0], m_p[1], m_p[2], m_p[3]); }
    [[nodiscard]] IntrusivePtr<Action> clone() const override;
    // Played backwards the curve is mirrored: p4..p1 read as 1 - p.
    [[nodiscard]] IntrusivePtr<FiniteTimeAction> reverse() const override;

private:
    float m_p[4] = {0, 0, 1, 1};
};

// Progress reshaped like a two-point timing curve: easing::cubicBezier.
class EaseCubicBezier final : public ActionEase {
public:
    static IntrusivePtr<EaseCubicBezier> create(IntrusivePtr<ActionInterval> action, float x1, float y1, float x2,
                                                float y2);
    [[nodiscard]] float ease(float t) const override { return easing::cubicBezier(t, m_x1, m_y1, m_x2, m_y2); }
    [[nodiscard]] IntrusivePtr<Action> clone() const override;
    [[nodiscard]] IntrusivePtr<FiniteTimeAction> reverse() const override;

private:
    float m_x1 = 0, m_y1 = 0, m_x2 = 1, m_y2 = 1;
};

} // namespace engine

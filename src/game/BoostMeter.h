#pragma once
// The boost bar's rules: while boost is held the charge drains at 25 % per second and the boost stops
// by itself at 5 % (the player must press again); whenever boost is off the charge refills at 40 % per
// second, up to 100 %.

class BoostMeter {
public:
    static constexpr float DRAIN_RATE = 25.f;   // percent per second while boosting
    static constexpr float REFILL_RATE = 40.f;  // percent per second while not
    static constexpr float MINIMUM = 5.f;       // at or below it a held boost stops

    // A finger on the bar (or the boost key) and its release.
    void press() { _boosting = true; }
    void release() { _boosting = false; }
    bool isBoosting() const { return _boosting; }

    // 0 ... 100.
    float getPercent() const { return _percent; }
    // Clamped to 0 ... 100; anything but a number counts as 0.
    void setPercent(float percent);
    // Full and not boosting (a restart).
    void reset();

    // One frame of play.
    void update(float dt);

private:
    bool _boosting = false;
    float _percent = 100.f;
};

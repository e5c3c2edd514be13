#pragma once

namespace kalvuno {

// Whole wheel notches out of the angle deltas a wheel or a touchpad sends
// (120 a notch; a touchpad sends parts of one): the rest waits for the next.
class WheelSteps
{
public:
    // The notches the rest and this delta make up; positive away from the user.
    int take(int angleDelta)
    {
        m_rest += angleDelta;
        const int steps = m_rest / kNotch;
        m_rest -= steps * kNotch;
        return steps;
    }

private:
    static constexpr int kNotch = 120;
    int m_rest = 0;
};

} // namespace kalvuno

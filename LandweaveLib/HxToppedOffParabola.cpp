/*
 * Fits a parabola that is 0 or 1 at three given positions and evaluates it clamped to 0..1, or as
 * -1 when no such curve exists.
 */
#include "LandweaveLib/HxToppedOffParabola.h"

HxToppedOffParabola::HxToppedOffParabola() : m_A(0.0f), m_B(0.0f), m_C(0.0f), m_Valid(false) {}

HxToppedOffParabola::HxToppedOffParabola(float p1, float p2, float p3, bool flag)
    : m_A(0.0f), m_B(0.0f), m_C(0.0f), m_Valid(false)
{
    SetPoints(p1, p2, p3, flag);
}

bool HxToppedOffParabola::SetPoints(float p1, float p2, float p3, bool flag)
{
    float d;
    if (!flag)
    {
        // Equals (p3 - p1)(p3 - p2), so the curve is 0 at p1 and p2 and 1 at p3: 0, 4, 2 give d =
        // -4 and a value of 1 at 2.
        d = (p3 - p1 - p2) * p3 + p1 * p2;
        m_Valid = d != 0.0f;
        if (m_Valid)
        {
            m_A = 1.0f / d;
            m_B = -(p1 + p2) / d;
            m_C = p1 * p2 / d;
        }
    }
    else
    {
        // Equals (p1 - p2)(p1 - p3); here the curve is 0 at p1 and 1 at p2 and p3.
        d = (p1 - p2 - p3) * p1 + p2 * p3;
        m_Valid = d != 0.0f;
        if (m_Valid)
        {
            m_A = -1.0f / d;
            m_B = (p2 + p3) / d;
            m_C = 1.0f - p2 * p3 / d;
        }
    }
    if (!m_Valid)
    {
        m_A = 0.0f;
        m_B = 0.0f;
        m_C = 0.0f;
    }
    return m_Valid;
}

float HxToppedOffParabola::operator[](float x) const
{
    if (!m_Valid)
        return -1.0f;
    const float v = (m_A * x + m_B) * x + m_C;
    if (v < 0.0f)
        return 0.0f;
    if (v > 1.0f)
        return 1.0f;
    return v;
}

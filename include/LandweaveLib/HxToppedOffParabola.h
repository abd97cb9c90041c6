#pragma once

/// A response curve: the parabola a x^2 + b x + c through three given points, clipped to 0..1.
/// All arithmetic is in single precision.
class HxToppedOffParabola
{
public:
    HxToppedOffParabola();
    HxToppedOffParabola(float p1, float p2, float p3, bool flag);

    /// With `flag` false the parabola that is 0 at `p1` and `p2` and 1 at `p3`; with `flag` true the
    /// one that is 0 at `p1` and 1 at `p2` and `p3`. Not valid (and all coefficients 0) when the
    /// points do not determine one. Answers whether it is valid.
    bool SetPoints(float p1, float p2, float p3, bool flag);
    bool GetValid() const { return m_Valid; }
    /// -1 when not valid, else the parabola's value clipped to 0..1.
    float operator[](float x) const;

private:
    float m_A;
    float m_B;
    float m_C;
    bool m_Valid;
};

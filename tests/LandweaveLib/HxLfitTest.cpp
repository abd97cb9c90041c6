/*
 * Least-squares fits by lfit are compared with answers found another way: by hand, by closed-form
 * normal equations, or from the polynomial that produced the points. Failing fits go through
 * FitError, which wraps the call, captures standard error and hands back the exception text. The
 * basis functions are passed as plain function pointers, so the one that counts its calls does so
 * in a global. The last test leaves lfit aside and calls the solver gaussj directly.
 */
#include "LandweaveLib/HxLfit.h"
#include "HxNrException.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace HxLfitTests
{

namespace
{

// Only Line adds to this, and the count carries over between tests, so a test that reads it must
// set it to 0 first.
int g_BasisCalls = 0;

void Line(double x, NRVec<double>& values)
{
    ++g_BasisCalls;
    values[0] = 1.0;
    values[1] = x;
}

void Quadratic(double x, NRVec<double>& values)
{
    values[0] = 1.0;
    values[1] = x;
    values[2] = x * x;
}

void Quintic(double x, NRVec<double>& values)
{
    // The power is carried from term to term: x = 2 gives 1, 2, 4, 8, 16, 32. The vector must have
    // room for six values.
    double power = 1.0;
    for (int j = 0; j < 6; ++j, power *= x)
        values[j] = power;
}

void TwiceTheSame(double, NRVec<double>& values)
{
    // Two equal columns cannot be told apart by any set of points, which makes the normal matrix
    // singular.
    values[0] = 1.0;
    values[1] = 1.0;
}

NRVec<double> Vec(const std::vector<double>& values)
{
    return NRVec<double>(values.data(), static_cast<int>(values.size()));
}

NRMat<double> Filled(int rows, int cols, double value)
{
    // Every cell gets a chosen start value, such as -1 or 9, so that a result which lfit failed to
    // write stands out.
    NRMat<double> matrix(rows, cols);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            matrix[r][c] = value;
    return matrix;
}

// Runs lfit expecting an error: answers its text and checks that it leaves as the library's own
// exception after three lines on standard error.
std::string FitError(const NRVec<double>& x, const NRVec<double>& y, NRVec<double>& coefficients,
                     const NRVec<bool>& fitted, void (*basis)(double, NRVec<double>&))
{
    const NRVec<double> sigma(1.0, x.size());
    // Sized from the coefficients and not from the flags, so an empty coefficient vector comes
    // with a 0 by 0 matrix.
    NRMat<double> covariance = Filled(coefficients.size(), coefficients.size(), 0.0);
    double chiSquare = 0.0;
    // Google Test allows one capture of standard error at a time, so both ways out of this
    // function must end it, the catch block as well as the path where nothing was thrown.
    // Otherwise the next capture would abort the test program.
    testing::internal::CaptureStderr();
    try
    {
        lfit(x, y, sigma, coefficients, fitted, covariance, chiSquare, basis);
    }
    catch (const std::exception& error)
    {
        const std::string errorOutput = testing::internal::GetCapturedStderr();
        EXPECT_NE(dynamic_cast<const HxNrException*>(&error), nullptr);
        // The newlines around the text demand that the message fills a line of its own and is not
        // the first line.
        EXPECT_NE(errorOutput.find(std::string("\n") + error.what() + "\n"), std::string::npos)
            << errorOutput;
        int lines = 0;
        // The comparison adds 1 for each newline, so unfinished text after the last newline is not
        // counted.
        for (char c : errorOutput)
            lines += c == '\n';
        EXPECT_EQ(lines, 3) << errorOutput;
        return error.what();
    }
    testing::internal::GetCapturedStderr();
    ADD_FAILURE() << "lfit did not fail";
    return std::string();
}

} // namespace

TEST(HxLfitTest, StraightLineThroughExactPointsGivesItsCoefficientsAndCovariance)
{
    const NRVec<double> x = Vec({0, 1, 2, 3, 4});
    const NRVec<double> y = Vec({2, 5, 8, 11, 14});
    const NRVec<double> sigma(1.0, 5);
    NRVec<double> coefficients(0.0, 2);
    const NRVec<bool> fitted(true, 2);
    NRMat<double> covariance = Filled(2, 2, -1.0);
    // A sum of squares cannot be negative, so a -1 that is left in place fails the check below.
    double chiSquare = -1.0;
    lfit(x, y, sigma, coefficients, fitted, covariance, chiSquare, Line);

    EXPECT_NEAR(coefficients[0], 2.0, 1e-12);
    EXPECT_NEAR(coefficients[1], 3.0, 1e-12);
    EXPECT_NEAR(chiSquare, 0.0, 1e-20);
    // The inverse of the normal matrix ((5, 10), (10, 30)).
    EXPECT_NEAR(covariance[0][0], 0.6, 1e-12);
    // The determinant is 5 * 30 - 10 * 10 = 50, which gives 30 / 50, -10 / 50 and 5 / 50.
    EXPECT_NEAR(covariance[0][1], -0.2, 1e-12);
    EXPECT_NEAR(covariance[1][0], -0.2, 1e-12);
    EXPECT_NEAR(covariance[1][1], 0.1, 1e-12);
}

TEST(HxLfitTest, StandardDeviationsWeighThePointsAndScaleChiSquare)
{
    // Three points off a line; the middle one is trusted most.
    const NRVec<double> x = Vec({-1, 0, 1});
    const NRVec<double> y = Vec({1, 0, 3});
    // Each point weighs 1 / sigma², so halving a deviation makes its point count four times as
    // much.
    const NRVec<double> sigma = Vec({2, 0.5, 2});
    NRVec<double> coefficients(0.0, 2);
    const NRVec<bool> fitted(true, 2);
    NRMat<double> covariance = Filled(2, 2, 0.0);
    double chiSquare = 0.0;
    lfit(x, y, sigma, coefficients, fitted, covariance, chiSquare, Line);

    // Weights 1/4, 4, 1/4: intercept (1/4 + 3/4) / 4.5, slope (-1/4 + 3/4) / (1/2).
    const double intercept = 1.0 / 4.5;
    EXPECT_NEAR(coefficients[0], intercept, 1e-12);
    EXPECT_NEAR(coefficients[1], 1.0, 1e-12);
    // Each residual is divided by its deviation before squaring. The fitted values are about
    // -0.778, 0.222 and 1.222, so the sum is 0.790 + 0.198 + 0.790, about 1.778.
    const double expected = std::pow((1 - (intercept - 1)) / 2, 2) + std::pow(intercept / 0.5, 2) +
                            std::pow((3 - (intercept + 1)) / 2, 2);
    EXPECT_NEAR(chiSquare, expected, 1e-12);
    // The weighted sum of x is -1/4 + 0 + 1/4 = 0, so the normal matrix is diagonal with 4.5 and
    // 0.5. Its inverse holds 1 / 4.5 and 2, with zeros beside them.
    EXPECT_NEAR(covariance[0][0], 1 / 4.5, 1e-12);
    EXPECT_NEAR(covariance[1][1], 2.0, 1e-12);
    EXPECT_NEAR(covariance[0][1], 0.0, 1e-12);
}

TEST(HxLfitTest, AHeldCoefficientKeepsItsValueAndGetsZeroCovariance)
{
    // y = 1 + 2x + 3x² plus a wobble, fitted with each coefficient held in turn at a value of its own.
    std::vector<double> xs, ys;
    for (int i = 0; i < 9; ++i)
    {
        const double x = -2.0 + 0.5 * i;
        xs.push_back(x);
        // The alternating wobble keeps the points off any parabola, so chi-square stays above zero
        // and its value is really tested.
        ys.push_back(1 + 2 * x + 3 * x * x + (i % 2 == 0 ? 0.1 : -0.1));
    }
    const NRVec<double> x = Vec(xs), y = Vec(ys), sigma(1.0, 9);
    for (int held = 0; held < 3; ++held)
    {
        SCOPED_TRACE("held coefficient " + std::to_string(held));
        // 0.75, 1.75 and 2.75 each miss the true 1, 2 and 3 by 0.25, so a held coefficient that
        // was fitted after all would show.
        const double heldValue = 0.75 + held;
        NRVec<double> coefficients(0.0, 3);
        coefficients[held] = heldValue;
        NRVec<bool> fitted(true, 3);
        fitted[held] = false;
        // Starting at 9 proves that the zeros in the held row and column are written by the fit.
        NRMat<double> covariance = Filled(3, 3, 9.0);
        double chiSquare = 0.0;
        lfit(x, y, sigma, coefficients, fitted, covariance, chiSquare, Quadratic);

        // The reference: the normal equations of the two free coefficients, solved in closed form.
        const int a = held == 0 ? 1 : 0;
        // The free pair is (1, 2), (0, 2) or (0, 1) for held 0, 1 or 2.
        const int b = held == 2 ? 1 : 2;
        double saa = 0, sab = 0, sbb = 0, ra = 0, rb = 0, basis[3];
        for (int i = 0; i < 9; ++i)
        {
            basis[0] = 1;
            basis[1] = xs[i];
            basis[2] = xs[i] * xs[i];
            // The held term is known, so it is taken off the data first and the two free terms are
            // fitted to what remains.
            const double rest = ys[i] - heldValue * basis[held];
            saa += basis[a] * basis[a];
            sab += basis[a] * basis[b];
            sbb += basis[b] * basis[b];
            ra += basis[a] * rest;
            rb += basis[b] * rest;
        }
        // With unit deviations the covariance of the free pair is the inverse of ((saa, sab),
        // (sab, sbb)): the diagonal entries swap places, sab changes sign, and all are divided by
        // this determinant.
        const double det = saa * sbb - sab * sab;
        // Compared exactly, because a held value must come back untouched and not merely close.
        EXPECT_EQ(coefficients[held], heldValue);
        EXPECT_NEAR(coefficients[a], (sbb * ra - sab * rb) / det, 1e-10);
        EXPECT_NEAR(coefficients[b], (saa * rb - sab * ra) / det, 1e-10);
        EXPECT_NEAR(covariance[a][a], sbb / det, 1e-12);
        EXPECT_NEAR(covariance[b][b], saa / det, 1e-12);
        EXPECT_NEAR(covariance[a][b], -sab / det, 1e-12);
        EXPECT_NEAR(covariance[b][a], -sab / det, 1e-12);
        for (int j = 0; j < 3; ++j)
        {
            EXPECT_EQ(covariance[held][j], 0.0) << j;
            EXPECT_EQ(covariance[j][held], 0.0) << j;
        }
        double expectedChiSquare = 0;
        for (int i = 0; i < 9; ++i)
        {
            const double fit = coefficients[0] + coefficients[1] * xs[i] + coefficients[2] * xs[i] * xs[i];
            expectedChiSquare += (ys[i] - fit) * (ys[i] - fit);
        }
        EXPECT_NEAR(chiSquare, expectedChiSquare, 1e-10);
    }
}

TEST(HxLfitTest, FifthDegreePolynomialThroughExactPointsIsRecovered)
{
    const double truth[6] = {0.5, -1.25, 2.0, 0.75, -3.0, 1.5};
    std::vector<double> xs, ys;
    for (int i = 0; i < 12; ++i)
    {
        // Twelve evenly spaced points from -1 to 1. The factor 2.0 keeps the division by 11 in
        // floating point.
        const double x = -1.0 + 2.0 * i / 11;
        double y = 0, power = 1;
        for (int j = 0; j < 6; ++j, power *= x)
            y += truth[j] * power;
        xs.push_back(x);
        ys.push_back(y);
    }
    NRVec<double> coefficients(0.0, 6);
    // No start values are needed here, as this test never reads the covariance.
    NRMat<double> covariance(6, 6);
    double chiSquare = -1;
    lfit(Vec(xs), Vec(ys), NRVec<double>(1.0, 12), coefficients, NRVec<bool>(true, 6), covariance, chiSquare,
         Quintic);
    for (int j = 0; j < 6; ++j)
        EXPECT_NEAR(coefficients[j], truth[j], 1e-9) << j;
    EXPECT_NEAR(chiSquare, 0.0, 1e-18);
}

TEST(HxLfitTest, NoFlagSetFailsBeforeAnyBasisCall)
{
    const NRVec<double> x = Vec({0, 1, 2}), y = Vec({1, 2, 3});
    // Distinct nonzero values, so that the checks below can tell whether the failed call changed
    // them.
    NRVec<double> coefficients = Vec({4, 5});
    g_BasisCalls = 0;
    EXPECT_EQ(FitError(x, y, coefficients, NRVec<bool>(false, 2), Line), "lfit: no parameters to be fitted");
    EXPECT_EQ(g_BasisCalls, 0);
    EXPECT_EQ(coefficients[0], 4.0);
    EXPECT_EQ(coefficients[1], 5.0);

    // Here both flags are set but there is no coefficient for them, and the error is the same one.
    NRVec<double> none(0);
    EXPECT_EQ(FitError(x, y, none, NRVec<bool>(true, 2), Line), "lfit: no parameters to be fitted");
    EXPECT_EQ(g_BasisCalls, 0);
}

TEST(HxLfitTest, SingularNormalEquationsFail)
{
    // Four points make the normal matrix ((4, 4), (4, 4)), whose second pivot is exactly 0.
    const NRVec<double> x = Vec({0, 1, 2, 3}), y = Vec({1, 2, 3, 4});
    // Every entry is a sum of four ones, exact in floating point, so elimination leaves 4 - 4 * 4
    // / 4 = 0 with no rounding remainder to hide the singularity.
    NRVec<double> coefficients(0.0, 2);
    EXPECT_EQ(FitError(x, y, coefficients, NRVec<bool>(true, 2), TwiceTheSame), "gaussj: Singular Matrix");

    // A point whose abscissa is not a number leaves no usable pivot at all.
    const NRVec<double> withNaN = Vec({0, 1, std::numeric_limits<double>::quiet_NaN(), 3});
    // Line copies the NaN into its second value, so each sum in the normal matrix that involves x
    // becomes NaN.
    EXPECT_EQ(FitError(withNaN, y, coefficients, NRVec<bool>(true, 2), Line), "gaussj: Singular Matrix");
}

TEST(HxLfitTest, GaussJordanInvertsWithFullPivotingAndSolves)
{
    // A first row with a zero on the diagonal needs the pivot search.
    NRMat<double> a(3, 3);
    // The determinant is -5, so the matrix is invertible although its first diagonal entry is 0.
    const double values[3][3] = {{0, 2, 1}, {1, 1, 0}, {3, 0, 1}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            a[r][c] = values[r][c];
    NRMat<double> b(3, 2);
    // The right-hand sides are built from these known answers. The top left one is 0 * 1 + 2 * 2 +
    // 1 * -1 = 3.
    const double solutions[3][2] = {{1, -2}, {2, 0.5}, {-1, 4}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            b[r][c] = values[r][0] * solutions[0][c] + values[r][1] * solutions[1][c] +
                      values[r][2] * solutions[2][c];
    // Both arguments are overwritten: a becomes its inverse and b the solutions. The product below
    // therefore uses the untouched values array.
    gaussj(a, b);
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 2; ++c)
            EXPECT_NEAR(b[r][c], solutions[r][c], 1e-12) << r << "," << c;
        for (int c = 0; c < 3; ++c)
        {
            double product = 0;
            for (int k = 0; k < 3; ++k)
                product += values[r][k] * a[k][c];
            EXPECT_NEAR(product, r == c ? 1.0 : 0.0, 1e-12) << r << "," << c;
        }
    }
}

} // namespace HxLfitTests

/*
 * Fits a linear combination of basis functions to weighted points by least squares. lfit builds
 * the normal equations for the coefficients marked as fitted, lets gaussj solve and invert them in
 * place, then computes chi-square and spreads the covariance over all coefficients. Failures go
 * through ThrowNrError, which writes to standard error and throws HxNrException; the matrices may
 * by then be partly overwritten.
 */
#include "LandweaveLib/HxLfit.h"

#include "HxNrException.h"

#include <cmath>
#include <iostream>
#include <utility>

HxNrException::HxNrException(const std::string& text) : m_Text(text) {}

HxNrException::~HxNrException() = default;

const char* HxNrException::what() const noexcept
{
    return m_Text.c_str();
}

void ThrowNrError(const std::string& text)
{
    std::cerr << "Run-time error in the numerical routines...\n"
              << text << "\n"
              << "...the computation stops here.\n";
    throw HxNrException(text);
}

// Each step takes the largest remaining element as pivot, moves it onto the diagonal by a row swap
// and clears its column in the other rows. For a = {{0, 2}, {4, 0}} the first pivot is 4 in row 1,
// column 0; the rows are swapped, scaling gives {{0.25, 0}, {0, 0.5}}, and the column swap at the
// end gives the inverse {{0, 0.25}, {0.5, 0}}.
void gaussj(NRMat<double>& a, NRMat<double>& b)
{
    const int n = a.nrows();
    const int m = b.ncols();
    NRVec<int> columnOfStep(n), rowOfStep(n), pivotMark(0, n);
    for (int step = 0; step < n; ++step)
    {
        // Greater-or-equal, so that among equal magnitudes the last one wins. A NaN never wins; when
        // nothing but NaNs is left there is no pivot at all, which counts as singular.
        double best = 0.0;
        int pivotRow = -1;
        int pivotCol = -1;
        for (int j = 0; j < n; ++j)
        {
            if (pivotMark[j] == 1)
                continue;
            for (int k = 0; k < n; ++k)
            {
                if (pivotMark[k] == 0 && std::fabs(a[j][k]) >= best)
                {
                    best = std::fabs(a[j][k]);
                    pivotRow = j;
                    pivotCol = k;
                }
            }
        }
        if (pivotCol < 0)
            ThrowNrError("gaussj: Singular Matrix");
        // After the swap the pivot row has the pivot column's index, so one mark excludes both
        // from later searches.
        ++pivotMark[pivotCol];
        if (pivotRow != pivotCol)
        {
            for (int l = 0; l < n; ++l)
                std::swap(a[pivotRow][l], a[pivotCol][l]);
            for (int l = 0; l < m; ++l)
                std::swap(b[pivotRow][l], b[pivotCol][l]);
        }
        rowOfStep[step] = pivotRow;
        columnOfStep[step] = pivotCol;
        // The search starts from 0, so a remainder of zeros still picks a cell and is caught here
        // before the division.
        if (a[pivotCol][pivotCol] == 0.0)
            ThrowNrError("gaussj: Singular Matrix");
        const double inverse = 1.0 / a[pivotCol][pivotCol];
        // Writing 1 before scaling leaves 1/pivot in the cell, so the inverse builds up in the
        // place of the matrix.
        a[pivotCol][pivotCol] = 1.0;
        for (int l = 0; l < n; ++l)
            a[pivotCol][l] *= inverse;
        for (int l = 0; l < m; ++l)
            b[pivotCol][l] *= inverse;
        for (int row = 0; row < n; ++row)
        {
            if (row == pivotCol)
                continue;
            const double factor = a[row][pivotCol];
            a[row][pivotCol] = 0.0;
            for (int l = 0; l < n; ++l)
                a[row][l] -= a[pivotCol][l] * factor;
            for (int l = 0; l < m; ++l)
                b[row][l] -= b[pivotCol][l] * factor;
        }
    }
    // Row swaps in the matrix become column swaps in its inverse, to be undone last to first.
    for (int step = n - 1; step >= 0; --step)
    {
        if (rowOfStep[step] != columnOfStep[step])
            for (int k = 0; k < n; ++k)
                std::swap(a[k][rowOfStep[step]], a[k][columnOfStep[step]]);
    }
}

// Coefficients with fitted[j] false are held at their given value. y and sigma need an entry for
// each x, every sigma must be nonzero, and covariance needs a row and a column for each
// coefficient.
void lfit(const NRVec<double>& x, const NRVec<double>& y, const NRVec<double>& sigma,
          NRVec<double>& coefficients, const NRVec<bool>& fitted, NRMat<double>& covariance,
          double& chiSquare, void (*basis)(double, NRVec<double>&))
{
    const int pointCount = x.size();
    const int coefficientCount = coefficients.size();
    NRVec<double> work(coefficientCount);
    NRMat<double> rhs(coefficientCount, 1);

    int fittedCount = 0;
    for (int j = 0; j < coefficientCount; ++j)
        if (fitted[j])
            ++fittedCount;
    if (fittedCount == 0)
        ThrowNrError("lfit: no parameters to be fitted");

    for (int r = 0; r < fittedCount; ++r)
    {
        for (int c = 0; c < fittedCount; ++c)
            covariance[r][c] = 0.0;
        rhs[r][0] = 0.0;
    }

    for (int i = 0; i < pointCount; ++i)
    {
        basis(x[i], work);
        double ym = y[i];
        // What the held terms contribute is taken off y, so that the fitted ones have to explain
        // only the rest.
        if (fittedCount < coefficientCount)
            for (int j = 0; j < coefficientCount; ++j)
                if (!fitted[j])
                    ym -= coefficients[j] * work[j];
        const double weight = 1.0 / (sigma[i] * sigma[i]);
        int r = 0;
        for (int l = 0; l < coefficientCount; ++l)
        {
            if (!fitted[l])
                continue;
            const double wt = work[l] * weight;
            int c = 0;
            // Only the lower triangle is summed. r and c count fitted coefficients, so with fitted
            // = {true, false, true} coefficient 2 goes to row 1.
            for (int mm = 0; mm <= l; ++mm)
                if (fitted[mm])
                    covariance[r][c++] += wt * work[mm];
            rhs[r][0] += ym * wt;
            ++r;
        }
    }
    for (int r = 1; r < fittedCount; ++r)
        for (int c = 0; c < r; ++c)
            covariance[c][r] = covariance[r][c];

    // gaussj works on the whole matrix it is given, so it gets a copy of just the fitted block.
    NRMat<double> normal(fittedCount, fittedCount);
    for (int r = 0; r < fittedCount; ++r)
        for (int c = 0; c < fittedCount; ++c)
            normal[r][c] = covariance[r][c];
    gaussj(normal, rhs);
    for (int r = 0; r < fittedCount; ++r)
        for (int c = 0; c < fittedCount; ++c)
            covariance[r][c] = normal[r][c];

    for (int j = 0, r = 0; j < coefficientCount; ++j)
        if (fitted[j])
            coefficients[j] = rhs[r++][0];

    chiSquare = 0.0;
    for (int i = 0; i < pointCount; ++i)
    {
        basis(x[i], work);
        double sum = 0.0;
        for (int j = 0; j < coefficientCount; ++j)
            sum += coefficients[j] * work[j];
        const double residual = (y[i] - sum) / sigma[i];
        chiSquare += residual * residual;
    }

    // Spread the fitted block over the rows and columns of all coefficients, held ones zero.
    for (int i = fittedCount; i < coefficientCount; ++i)
        for (int j = 0; j <= i; ++j)
            covariance[i][j] = covariance[j][i] = 0.0;
    // Working from the back keeps k at or below j, so no entry is moved on after it is placed.
    // With fitted = {true, false, true} row and column 1 move to 2, and the held coefficient gets
    // the zeros.
    int k = fittedCount - 1;
    for (int j = coefficientCount - 1; j >= 0; --j)
    {
        if (!fitted[j])
            continue;
        for (int i = 0; i < coefficientCount; ++i)
            std::swap(covariance[i][k], covariance[i][j]);
        for (int i = 0; i < coefficientCount; ++i)
            std::swap(covariance[k][i], covariance[j][i]);
        --k;
    }
}

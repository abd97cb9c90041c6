#pragma once

#include <algorithm>
#include <memory>

/// A vector of a fixed number of elements, indexed from 0, that owns its elements. Copies are deep.
template <class T> class NRVec
{
public:
    NRVec() : m_Size(0) {}
    /// `n` elements, not initialised.
    explicit NRVec(int n) : m_Size(n), m_Data(n > 0 ? new T[n] : nullptr) {}
    /// `n` elements, each `value`.
    NRVec(const T& value, int n) : NRVec(n) { std::fill(m_Data.get(), m_Data.get() + m_Size, value); }
    /// `n` elements copied from `values`.
    NRVec(const T* values, int n) : NRVec(n) { std::copy(values, values + m_Size, m_Data.get()); }
    NRVec(const NRVec& other) : NRVec(other.m_Data.get(), other.m_Size) {}
    NRVec& operator=(const NRVec& other)
    {
        if (this != &other)
        {
            NRVec copy(other);
            std::swap(m_Size, copy.m_Size);
            std::swap(m_Data, copy.m_Data);
        }
        return *this;
    }

    T& operator[](int i) { return m_Data[i]; }
    const T& operator[](int i) const { return m_Data[i]; }
    int size() const { return m_Size; }

private:
    int m_Size;
    std::unique_ptr<T[]> m_Data;
};

/// A matrix of a fixed number of rows and columns in one block, row after row; `m[r][c]` is row `r`,
/// column `c`, both from 0. Copies are deep.
template <class T> class NRMat
{
public:
    NRMat() : m_Rows(0), m_Cols(0) {}
    /// `rows` by `cols` elements, not initialised.
    NRMat(int rows, int cols)
        : m_Rows(rows), m_Cols(cols), m_Data(rows > 0 && cols > 0 ? new T[rows * cols] : nullptr)
    {
    }
    NRMat(const NRMat& other) : NRMat(other.m_Rows, other.m_Cols)
    {
        std::copy(other.m_Data.get(), other.m_Data.get() + m_Rows * m_Cols, m_Data.get());
    }
    NRMat& operator=(const NRMat& other)
    {
        if (this != &other)
        {
            NRMat copy(other);
            std::swap(m_Rows, copy.m_Rows);
            std::swap(m_Cols, copy.m_Cols);
            std::swap(m_Data, copy.m_Data);
        }
        return *this;
    }

    T* operator[](int row) { return m_Data.get() + row * m_Cols; }
    const T* operator[](int row) const { return m_Data.get() + row * m_Cols; }
    int nrows() const { return m_Rows; }
    int ncols() const { return m_Cols; }

private:
    int m_Rows;
    int m_Cols;
    std::unique_ptr<T[]> m_Data;
};

/// General linear least-squares fit of `y` (standard deviations `sigma`) at the abscissas `x` by a
/// linear combination of the basis functions that `basis` evaluates: called with an abscissa and a
/// vector of `coefficients.size()` elements, it fills element j with basis function j at that
/// abscissa. The coefficients whose flag in `fitted` is false keep the value they have in
/// `coefficients`; the others are fitted. Answers the coefficients, their covariance (rows and
/// columns of held coefficients zero; `covariance` needs at least as many rows and columns as there
/// are coefficients) and the chi-square of the fit.
///
/// Errors ("lfit: no parameters to be fitted" when no flag is set, "gaussj: Singular Matrix" when the
/// normal equations have no unique solution) are written to standard error and thrown as an
/// exception derived from `std::exception`; the outputs may then hold partial results. `y`, `sigma`
/// and `fitted` must have at least as many elements as `x` and `coefficients` respectively, and no
/// sigma may be 0.
void lfit(const NRVec<double>& x, const NRVec<double>& y, const NRVec<double>& sigma,
          NRVec<double>& coefficients, const NRVec<bool>& fitted, NRMat<double>& covariance,
          double& chiSquare, void (*basis)(double, NRVec<double>&));

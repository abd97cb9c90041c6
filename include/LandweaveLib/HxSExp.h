#pragma once

#include <string>
#include <vector>

struct SEXPREC;

/// One R value of the embedded R environment (see `LandweaveLib::HxREnvironment`), with conversions to
/// and from numbers, texts, vectors and matrices. An empty value holds nothing.
///
/// While an object holds a value, R's garbage collector keeps it, whether or not it is bound to a
/// variable; copies hold the same R value. Building or reading values needs R started; only the
/// conversions of an empty value work without it. Use from one thread at a time, as R itself.
///
/// Errors: converting an empty value to a vector of numbers throws `HxTextException` "Invalid
/// variable"; a value of another type, "Vector of type <type>, expected <type>" with R's type names
/// (for instance "Vector of type NULL, expected integer").
class HxSExp
{
public:
    /// An empty value.
    HxSExp();
    /// R vectors of length 1 (integer, double, character).
    HxSExp(int value);
    HxSExp(double value);
    HxSExp(const std::string& value);
    /// R vectors with the elements in order.
    HxSExp(const std::vector<int>& values);
    HxSExp(const std::vector<double>& values);
    HxSExp(const std::vector<std::string>& values);
    /// Holds an R value as it is; null gives an empty value.
    explicit HxSExp(SEXPREC* value);

    HxSExp(const HxSExp& other);
    HxSExp& operator=(const HxSExp& other);
    /// Lets R's garbage collector have the value again (unless something else holds it).
    ~HxSExp();

    /// Replace the value by a new R vector as the constructors build it; answer the argument.
    int operator=(int value);
    double operator=(double value);
    const std::vector<int>& operator=(const std::vector<int>& values);
    const std::vector<double>& operator=(const std::vector<double>& values);
    /// Makes the value a character vector of one element.
    std::string operator=(const std::string& value);

    /// The first element as R converts it to an integer; 0 for an empty value.
    operator int() const;
    /// The first element as R converts it to a double; quiet NaN for an empty value.
    operator double() const;
    /// All elements of an integer vector.
    operator std::vector<int>() const;
    /// All elements of a double vector.
    operator std::vector<double>() const;
    /// A matrix (the `dim` attribute gives rows and columns) of doubles: inner vector r is row r.
    operator std::vector<std::vector<double>>() const;
    /// The first element as text, as R's `as.character` makes it ("NA" for a missing one); empty for an
    /// empty value.
    operator std::string() const;
    std::string GetStringRepresentation() const;
    /// The elements of a character vector as texts, of an integer or double vector formatted by R;
    /// empty for other types and for an empty value.
    operator std::vector<std::string>() const;

    /// Pushes the value on R's protection stack; `UnProtect` pops it again (and does nothing when the
    /// value was not pushed by `Protect`). The value is kept from the garbage collector anyway; these
    /// serve callers that build R values of their own around it.
    void Protect();
    void UnProtect();

    bool IsValid() const;
    /// When `name` is bound in R's global environment (or the packages it sees), takes its value and
    /// answers true; otherwise false and the value is unchanged.
    bool Find(const std::string& name);
    /// R's type code of the value (13 integer, 14 double, 16 character, 19 list …; 0 for NULL and for
    /// an empty value).
    int GetType() const;
    /// Assigns the value to `name` as R's `<<-` from the global environment does (the first binding
    /// found, else a new one in the global environment). False for an empty value and when R refuses
    /// (a locked binding).
    bool Set(const std::string& name) const;
    /// Binds the value to `name` in the global environment. False for an empty value and when R
    /// refuses.
    bool Define(const std::string& name) const;

    /// The attribute `name` as a one-element character vector; `GetName` answers "" without one.
    /// The attribute setters answer false for an empty value and when R refuses the attribute (names
    /// longer than the value, dimensions that do not multiply to its length).
    bool SetName(const std::string& name);
    std::string GetName() const;
    /// The attribute `names`; `GetNames` answers an empty vector without one.
    bool SetNames(const std::vector<std::string>& names);
    std::vector<std::string> GetNames() const;
    /// The attribute `dim`; `GetDims` throws as the integer-vector conversion does when the value has
    /// none ("Vector of type NULL, expected integer").
    bool SetDims(const std::vector<int>& dims);
    std::vector<int> GetDims() const;

    /// The R value held (null when empty), for calls of R's own interface.
    SEXPREC* Get() const { return m_Value; }

private:
    void Adopt(SEXPREC* value);

    SEXPREC* m_Value;
    bool m_Protected;
};

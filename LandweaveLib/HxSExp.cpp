/*
 * Wraps values of the R interpreter so that C++ code can create, convert, name and bind them. A
 * new value comes from one of the Build functions with one protection on R's stack, which Adopt
 * exchanges for a lasting registration that the destructor gives back. A null m_Value is the
 * invalid state, and the methods test for it before they call R. Calls that change attributes or
 * bind variables run through RunGuarded and report an R error as false. R has to be running for
 * work on a value that is held.
 */
#include "LandweaveLib/HxSExp.h"

#include "HxRInternal.h"
#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxREnvironment.h"

#include <limits>

namespace RI = LandweaveLib::RInternal;

namespace
{

std::string TypeName(int type)
{
    return HxR::Rf_type2char(static_cast<SEXPTYPE>(type));
}

// Null is tested first, so an invalid value gets its own message whether R runs or not. The types
// must match exactly: a real vector is refused where an integer one is expected.
void CheckType(SEXP value, int expected)
{
    if (value == nullptr)
        throw HxTextException("Invalid variable");
    RI::RequireRunning();
    const int type = HxR::TYPEOF(value);
    if (type != expected)
        throw HxTextException("Vector of type " + TypeName(type) + ", expected " + TypeName(expected));
}

std::vector<int> IntegerElements(SEXP value)
{
    CheckType(value, INTSXP);
    const int* elements = HxR::INTEGER(value);
    // The elements are copied, so the result stays good after R frees or changes the vector.
    return std::vector<int>(elements, elements + HxR::Rf_length(value));
}

// The builders answer a new vector pushed on R's protection stack once.
SEXP BuildIntegers(const std::vector<int>& values)
{
    // Protected as soon as it exists, because a later allocation may run the garbage collector.
    // Each caller owes exactly one Rf_unprotect.
    SEXP vector = HxR::Rf_protect(HxR::Rf_allocVector(INTSXP, static_cast<R_xlen_t>(values.size())));
    std::copy(values.begin(), values.end(), HxR::INTEGER(vector));
    return vector;
}

SEXP BuildDoubles(const std::vector<double>& values)
{
    SEXP vector = HxR::Rf_protect(HxR::Rf_allocVector(REALSXP, static_cast<R_xlen_t>(values.size())));
    std::copy(values.begin(), values.end(), HxR::REAL(vector));
    return vector;
}

// Texts are the system's UTF-8 and are marked so; one with a NUL ends there, as R's strings cannot
// hold one.
SEXP BuildTexts(const std::vector<std::string>& values)
{
    SEXP vector = HxR::Rf_protect(HxR::Rf_allocVector(STRSXP, static_cast<R_xlen_t>(values.size())));
    // Rf_mkCharCE allocates on every pass, which is why the vector must already be protected here.
    // Each new string is stored at once and is then reachable through the vector.
    for (std::size_t i = 0; i < values.size(); ++i)
        HxR::SET_STRING_ELT(vector, static_cast<R_xlen_t>(i), HxR::Rf_mkCharCE(values[i].c_str(), CE_UTF8));
    return vector;
}

std::vector<std::string> TextElements(SEXP strings)
{
    std::vector<std::string> texts;
    const int count = HxR::Rf_length(strings);
    texts.reserve(count);
    for (int i = 0; i < count; ++i)
        texts.emplace_back(HxR::R_CHAR(HxR::STRING_ELT(strings, i)));
    return texts;
}

// Keeps `value` from the garbage collector until `Release`; R_PreserveObject allocates, so the value
// is protected meanwhile.
void Preserve(SEXP value)
{
    HxR::Rf_protect(value);
    HxR::R_PreserveObject(value);
    HxR::Rf_unprotect(1);
}

void Release(SEXP value)
{
    // After R has ended its memory is no longer managed: there is nothing to give back.
    if (value != nullptr && RI::IsRunning())
        HxR::R_ReleaseObject(value);
}

// The result is false if R raises an error. Callers get control back either way and can then drop
// the protection of the attribute they built.
bool SetAttribute(SEXP value, SEXP name, SEXP attribute)
{
    auto body = [&]
    {
        HxR::Rf_setAttrib(value, name, attribute);
    };
    return RI::RunGuarded(body);
}

/// Binds `value` to `name` in R's global environment through `assign` (R's set or define); false
/// for no value, a name R refuses, or an error R raises while binding (a locked binding).
template <typename Assign> bool AssignGlobal(SEXP value, const std::string& name, Assign assign)
{
    if (value == nullptr)
        return false;
    RI::RequireRunning();
    SEXP symbol = RI::Install(name);
    if (symbol == nullptr)
        return false;
    auto body = [&]
    {
        assign(symbol, value, HxR::GetR_GlobalEnv());
    };
    return RI::RunGuarded(body);
}

} // namespace

HxSExp::HxSExp() : m_Value(nullptr), m_Protected(false) {}

// A single value is a vector of length one, as R has no separate scalar type.
HxSExp::HxSExp(int value) : HxSExp(std::vector<int>{value}) {}

HxSExp::HxSExp(double value) : HxSExp(std::vector<double>{value}) {}

HxSExp::HxSExp(const std::string& value) : HxSExp(std::vector<std::string>{value}) {}

HxSExp::HxSExp(const std::vector<int>& values) : HxSExp()
{
    RI::RequireRunning();
    Adopt(BuildIntegers(values));
}

HxSExp::HxSExp(const std::vector<double>& values) : HxSExp()
{
    RI::RequireRunning();
    Adopt(BuildDoubles(values));
}

HxSExp::HxSExp(const std::vector<std::string>& values) : HxSExp()
{
    RI::RequireRunning();
    Adopt(BuildTexts(values));
}

HxSExp::HxSExp(SEXPREC* value) : HxSExp()
{
    if (value != nullptr)
    {
        RI::RequireRunning();
        Preserve(value);
        // Set last. The delegated constructor has already finished, so an exception above runs the
        // destructor, which then finds null and releases nothing.
        m_Value = value;
    }
}

// Copies share one R object and do not duplicate its data. Each copy registers the object again,
// and R keeps one entry per registration, so each destructor can release its own.
HxSExp::HxSExp(const HxSExp& other) : HxSExp(other.m_Value) {}

HxSExp& HxSExp::operator=(const HxSExp& other)
{
    if (other.m_Value != m_Value)
    {
        // The new object is registered before the old one is released, since the old one may be
        // all that keeps the new one reachable, as a list does with its elements.
        if (other.m_Value != nullptr)
            Preserve(other.m_Value);
        Release(m_Value);
        m_Value = other.m_Value;
    }
    return *this;
}

HxSExp::~HxSExp()
{
    Release(m_Value);
}

// Takes over a vector that the caller has protected exactly once, as the Build functions leave it.
// R_PreserveObject allocates, so the protection may be dropped only after it.
void HxSExp::Adopt(SEXPREC* value)
{
    HxR::R_PreserveObject(value);
    HxR::Rf_unprotect(1);
    Release(m_Value);
    m_Value = value;
}

int HxSExp::operator=(int value)
{
    RI::RequireRunning();
    // The held object is replaced and not changed in place, so other HxSExp copies of the earlier
    // object keep their value.
    Adopt(BuildIntegers({value}));
    return value;
}

double HxSExp::operator=(double value)
{
    RI::RequireRunning();
    Adopt(BuildDoubles({value}));
    return value;
}

const std::vector<int>& HxSExp::operator=(const std::vector<int>& values)
{
    RI::RequireRunning();
    Adopt(BuildIntegers(values));
    return values;
}

const std::vector<double>& HxSExp::operator=(const std::vector<double>& values)
{
    RI::RequireRunning();
    Adopt(BuildDoubles(values));
    return values;
}

std::string HxSExp::operator=(const std::string& value)
{
    RI::RequireRunning();
    Adopt(BuildTexts({value}));
    return value;
}

HxSExp::operator int() const
{
    if (m_Value == nullptr)
        return 0;
    RI::RequireRunning();
    // Takes the first element and converts it where R can, without the strict type check of the
    // vector conversions. An empty vector gives R's integer NA, whereas an invalid HxSExp gives 0.
    return HxR::Rf_asInteger(m_Value);
}

HxSExp::operator double() const
{
    // NaN stands for no value here, as 0 would look like a real result.
    if (m_Value == nullptr)
        return std::numeric_limits<double>::quiet_NaN();
    RI::RequireRunning();
    return HxR::Rf_asReal(m_Value);
}

HxSExp::operator std::vector<int>() const
{
    return IntegerElements(m_Value);
}

HxSExp::operator std::vector<double>() const
{
    // Only a real vector is accepted. An integer vector throws here although the conversion to a
    // single double would take it.
    CheckType(m_Value, REALSXP);
    const double* elements = HxR::REAL(m_Value);
    return std::vector<double>(elements, elements + HxR::Rf_length(m_Value));
}

HxSExp::operator std::vector<std::vector<double>>() const
{
    if (m_Value == nullptr)
        throw HxTextException("Invalid variable");
    // A value without dimensions already throws in GetDims, because its missing attribute is R's
    // NULL and not an integer vector. The size test below therefore meets values that have a
    // dimension attribute, such as a one-dimensional array.
    const std::vector<int> dims = GetDims();
    const std::vector<double> values = *this;
    if (dims.size() < 2)
        throw HxTextException("Matrix conversion of a value with " + std::to_string(dims.size()) +
                              " dimension(s), expected 2");
    // Clamped before the change to an unsigned type, where a negative number would turn into a
    // huge one.
    const std::size_t rows = dims[0] > 0 ? dims[0] : 0;
    const std::size_t columns = dims[1] > 0 ? dims[1] : 0;
    if (rows * columns > values.size())
        throw HxTextException("Matrix of " + std::to_string(rows) + " by " + std::to_string(columns) +
                              " with only " + std::to_string(values.size()) + " values");
    // R stores a matrix column by column.
    std::vector<std::vector<double>> matrix(rows, std::vector<double>(columns));
    // With 2 rows and 3 columns, matrix[1][2] is values[1 + 2 * 2], the sixth and last value.
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < columns; ++c)
            matrix[r][c] = values[r + c * rows];
    return matrix;
}

HxSExp::operator std::string() const
{
    return GetStringRepresentation();
}

std::string HxSExp::GetStringRepresentation() const
{
    if (m_Value == nullptr)
        return std::string();
    RI::RequireRunning();
    // Only the first element is represented. The text is copied into the result at once, before
    // another R call could free it.
    return HxR::R_CHAR(HxR::Rf_asChar(m_Value));
}

HxSExp::operator std::vector<std::string>() const
{
    if (m_Value == nullptr)
        return {};
    RI::RequireRunning();
    switch (HxR::TYPEOF(m_Value))
    {
    case STRSXP:
        return TextElements(m_Value);
    case INTSXP:
    case REALSXP:
    {
        // Coercion creates a new vector that nothing else refers to, so it stays protected until
        // its texts are copied.
        SEXP texts = HxR::Rf_protect(HxR::Rf_coerceVector(m_Value, STRSXP));
        std::vector<std::string> result = TextElements(texts);
        HxR::Rf_unprotect(1);
        return result;
    }
    // Types other than texts, integers and reals, such as logical vectors, give an empty list and
    // no exception.
    default:
        return {};
    }
}

// Puts the value on R's protection stack once, however often it is called; m_Protected remembers
// that one entry is owed.
void HxSExp::Protect()
{
    if (m_Value == nullptr || m_Protected)
        return;
    RI::RequireRunning();
    HxR::Rf_protect(m_Value);
    m_Protected = true;
}

void HxSExp::UnProtect()
{
    if (!m_Protected)
        return;
    RI::RequireRunning();
    // Pops whatever is on top of R's stack. Protect and UnProtect of several objects must
    // therefore nest, the last one protected being released first.
    HxR::Rf_unprotect(1);
    m_Protected = false;
}

bool HxSExp::IsValid() const
{
    return m_Value != nullptr;
}

// If the name is not found, the value held before stays as it is.
bool HxSExp::Find(const std::string& name)
{
    HxSExp found = LandweaveLib::HxREnvironment::FindVariable(name);
    if (!found.IsValid())
        return false;
    *this = found;
    return true;
}

int HxSExp::GetType() const
{
    if (m_Value == nullptr)
        return NILSXP;
    RI::RequireRunning();
    return HxR::TYPEOF(m_Value);
}

// Rf_setVar changes the first existing binding it meets from the global environment outwards and
// creates a global one only if there is none. Define, by contrast, always works on the global
// environment itself.
bool HxSExp::Set(const std::string& name) const
{
    return AssignGlobal(m_Value, name, HxR::Rf_setVar);
}

bool HxSExp::Define(const std::string& name) const
{
    return AssignGlobal(m_Value, name, HxR::Rf_defineVar);
}

bool HxSExp::SetName(const std::string& name)
{
    if (m_Value == nullptr)
        return false;
    RI::RequireRunning();
    SEXP attribute = BuildTexts({name});
    const bool set = SetAttribute(m_Value, HxR::GetR_NameSymbol(), attribute);
    HxR::Rf_unprotect(1);
    return set;
}

std::string HxSExp::GetName() const
{
    if (m_Value == nullptr)
        return std::string();
    RI::RequireRunning();
    SEXP attribute = HxR::Rf_getAttrib(m_Value, HxR::GetR_NameSymbol());
    // A missing attribute is R's NULL object and not a null pointer, hence the comparison with R's
    // own constant.
    if (attribute == HxR::GetR_NilValue())
        return std::string();
    return HxR::R_CHAR(HxR::Rf_asChar(attribute));
}

bool HxSExp::SetNames(const std::vector<std::string>& names)
{
    if (m_Value == nullptr)
        return false;
    RI::RequireRunning();
    SEXP attribute = BuildTexts(names);
    const bool set = SetAttribute(m_Value, HxR::GetR_NamesSymbol(), attribute);
    HxR::Rf_unprotect(1);
    return set;
}

std::vector<std::string> HxSExp::GetNames() const
{
    if (m_Value == nullptr)
        return {};
    RI::RequireRunning();
    // Protected because R may build the names afresh for this call, in which case nothing else
    // holds them. A value without names gives NULL, which fails the type test and leaves the list
    // empty.
    SEXP attribute = HxR::Rf_protect(HxR::Rf_getAttrib(m_Value, HxR::GetR_NamesSymbol()));
    std::vector<std::string> names;
    if (HxR::TYPEOF(attribute) == STRSXP)
        names = TextElements(attribute);
    HxR::Rf_unprotect(1);
    return names;
}

// R checks that the product of the dimensions equals the length. Six values accept {2, 3}, while
// {4, 2} makes R raise an error and the result is false.
bool HxSExp::SetDims(const std::vector<int>& dims)
{
    if (m_Value == nullptr)
        return false;
    RI::RequireRunning();
    SEXP attribute = BuildIntegers(dims);
    const bool set = SetAttribute(m_Value, HxR::GetR_DimSymbol(), attribute);
    HxR::Rf_unprotect(1);
    return set;
}

// Throws for a plain vector, as it has no dimension attribute; it does not answer an empty list.
std::vector<int> HxSExp::GetDims() const
{
    if (m_Value == nullptr)
        throw HxTextException("Invalid variable");
    RI::RequireRunning();
    return IntegerElements(HxR::Rf_getAttrib(m_Value, HxR::GetR_DimSymbol()));
}

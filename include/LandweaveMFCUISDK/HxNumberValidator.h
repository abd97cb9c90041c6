#pragma once

#include <wx/validate.h>

#include <optional>
#include <utility>

namespace LandweaveMFCUISDK
{

/// The data exchange of a text field that holds a whole number (`HxIntegerValidator`) or a real
/// number (`HxNumberValidator`), with or without a range. Writing shows the variable's value;
/// validation refuses a field that does not read, or lies outside the range, with the message of
/// `NumberValidation` in a message box and moves the focus to the field; reading stores the value.
/// The variable must outlive the validator's window. Window thread.
template <class T> class HxFieldValidator : public wxValidator
{
public:
    explicit HxFieldValidator(T* value) : m_Value(value) {}
    HxFieldValidator(T* value, T min, T max) : m_Value(value), m_Range(std::make_pair(min, max)) {}
    HxFieldValidator(const HxFieldValidator& other) = default;

    wxObject* Clone() const override { return new HxFieldValidator(*this); }
    bool Validate(wxWindow* parent) override;
    bool TransferToWindow() override;
    bool TransferFromWindow() override;

private:
    /// Reads the field; false with `message` set when it does not pass.
    bool Read(T& value, std::string& message) const;

    T* m_Value;
    std::optional<std::pair<T, T>> m_Range;
};

using HxIntegerValidator = HxFieldValidator<int>;
using HxNumberValidator = HxFieldValidator<double>;

extern template class HxFieldValidator<int>;
extern template class HxFieldValidator<double>;

} // namespace LandweaveMFCUISDK

/*
 * Ties a text control to an int or double variable through the validator calls of wx.
 * TransferToWindow formats the bound value into the control; Validate and TransferFromWindow both
 * parse the control through Read. Validate tells the user what is wrong, while TransferFromWindow
 * just returns false and leaves the bound value alone.
 */
#include "LandweaveMFCUISDK/HxNumberValidator.h"

#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveMFCUISDK/HxNumberValidation.h"
#include "LandweaveMFCUISDK/HxShownText.h"

#include <wx/textctrl.h>

namespace LandweaveMFCUISDK
{
namespace
{
bool Check(const std::string& text, const std::optional<std::pair<int, int>>& range, int& value,
           std::string& message)
{
    // An empty optional means no limits. The int and double overloads share one name so that the
    // template can call either.
    return range ? NumberValidation::CheckInteger(text, range->first, range->second, value, message)
                 : NumberValidation::CheckInteger(text, value, message);
}

bool Check(const std::string& text, const std::optional<std::pair<double, double>>& range, double& value,
           std::string& message)
{
    return range ? NumberValidation::CheckNumber(text, range->first, range->second, value, message)
                 : NumberValidation::CheckNumber(text, value, message);
}

std::string Format(int value)
{
    return NumberValidation::FormatInteger(value);
}

std::string Format(double value)
{
    return NumberValidation::FormatNumber(value);
}
} // namespace

template <class T> bool HxFieldValidator<T>::Read(T& value, std::string& message) const
{
    auto* edit = wxDynamicCast(GetWindow(), wxTextCtrl);
    if (edit == nullptr)
        return true;
    // Check writes nothing for refused text, so a failed read hands back the bound value, or zero
    // when none is bound.
    value = m_Value != nullptr ? *m_Value : T();
    return Check(edit->GetValue().utf8_string(), m_Range, value, message);
}

template <class T> bool HxFieldValidator<T>::Validate(wxWindow*)
{
    T value;
    std::string message;
    if (Read(value, message))
        return true;
    LandweaveLib::UI::ShowMessageBox(message, std::string(),
                                     LandweaveLib::UI::MB_OK | LandweaveLib::UI::MB_ICONEXCLAMATION);
    if (auto* edit = wxDynamicCast(GetWindow(), wxTextCtrl))
    {
        // With the whole text selected, the next key typed replaces the refused entry.
        edit->SetFocus();
        edit->SelectAll();
    }
    return false;
}

template <class T> bool HxFieldValidator<T>::TransferToWindow()
{
    // ChangeValue sends no text event, unlike SetValue, so filling the control does not look like
    // typing.
    if (auto* edit = wxDynamicCast(GetWindow(), wxTextCtrl); edit != nullptr && m_Value != nullptr)
        edit->ChangeValue(LandweaveMFCUISDK::ShownText(Format(*m_Value)));
    return true;
}

template <class T> bool HxFieldValidator<T>::TransferFromWindow()
{
    T value;
    std::string message;
    if (!Read(value, message))
        return false;
    if (m_Value != nullptr)
        *m_Value = value;
    return true;
}

// The member templates are defined in this source, so the types in use are instantiated here; a
// further type needs its own line to link.
template class HxFieldValidator<int>;
template class HxFieldValidator<double>;

} // namespace LandweaveMFCUISDK

/*
 * Shows text that may not be valid UTF-8 in fields and lists, while the original string travels
 * beside it as a client object. ShowInField and AppendKeyed attach that original; FieldText and
 * KeyOf read it back, so the escaped form on screen need not stand in for the real value.
 */
#include "LandweaveMFCUISDK/HxShownText.h"

#include "LandweaveLib/HxControlCharacters.h"
#include "LandweaveMFCUISDK/HxFieldText.h"

#include <wx/clntdata.h>
#include <wx/ctrlsub.h>
#include <wx/textctrl.h>

namespace LandweaveMFCUISDK
{
namespace
{
/// The value a field or a list's entry stands for, kept as its client object.
class HeldValue : public wxClientData
{
public:
    explicit HeldValue(std::string value) : m_Value(std::move(value)) {}
    std::string m_Value;
};
} // namespace

wxString ShownText(const std::string& text)
{
    return wxString::FromUTF8(LandweaveLib::EscapeNonUtf8(text));
}

void ShowInField(wxTextCtrl& field, const std::string& held)
{
    const wxString shown = ShownText(held);
    if (field.GetValue() != shown)
        field.ChangeValue(shown);
    // The control owns its client object and deletes the previous one when a new one is set.
    field.SetClientObject(new HeldValue(held));
}

std::string FieldText(const wxTextCtrl& field)
{
    const std::string typed = field.GetValue().utf8_string();
    const auto* held = dynamic_cast<const HeldValue*>(field.GetClientObject());
    if (held == nullptr)
        return typed;
    return KeptUnlessEdited(typed, held->m_Value, ShownText(held->m_Value).utf8_string(),
                            [](const std::string& text) { return text; });
}

void AppendKeyed(wxItemContainer& list, const std::string& key)
{
    list.Append(ShownText(key), new HeldValue(key));
}

std::string KeyOf(const wxItemContainer& list, int index)
{
    // An index of -1, wxWidgets' "no selection", gives an empty key, as does a list without client
    // objects.
    if (index < 0 || static_cast<unsigned>(index) >= list.GetCount() || !list.HasClientObjectData())
        return std::string();
    const auto* held = dynamic_cast<const HeldValue*>(list.GetClientObject(static_cast<unsigned>(index)));
    return held != nullptr ? held->m_Value : std::string();
}

} // namespace LandweaveMFCUISDK

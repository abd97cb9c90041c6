// HxProperty: a text value set with and without parse-text-as-number, converted both ways.
#include "FuzzSupport.h"

#include "LandweaveLib/HxProperty.h"

// The first byte holds the options, bit 0 for the parse setting and bit 1 for the direction of the
// last conversion; the rest is the text, and an empty input is skipped.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const unsigned flags = data[0];
    const std::string text = LandweaveFuzz::Text(data + 1, size - 1);

    HxProperty::SetParseStringAsDouble((flags & 1) != 0);
    HxProperty property;
    property.SetValue(text);
    property.GetStringValue();
    property.ConvertNumeric(true);
    const std::string asText = property.GetStringValue();
    property.ConvertNumeric(false);
    property.ConvertNumeric((flags & 2) != 0);
    property.GetDoubleValue();

    HxProperty constructed(text);
    constructed.ConvertNumeric(true);
    HxProperty again;
    again.SetValue(asText);
    again.ConvertNumeric(true);
    // The setting belongs to the class, so it is put back before the next input.
    HxProperty::SetParseStringAsDouble(false);
    return 0;
}

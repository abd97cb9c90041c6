#include "HxHostStrings.h"

namespace
{
struct StringEntry
{
    unsigned id;
    const char* text;
};

const StringEntry Strings[] = {
    {1, "Landweave"},
    {101, " "},
    {102, " "},
    {6000, "Show this map"},
    {32769, "Initializing model..."},
    {32770, "Opening project file '%s'..."},
    {32771, "Initializing user interface"},
    {32772, "Closing project"},
    {32773, "Open project file"},
    {32774, "Save project file"},
    {32775, "Saving project"},
    {32787, "Would you like to save the changes you have made?"},
    {57345, " "},
};
} // namespace

const char* HxHostString(unsigned id)
{
    for (const StringEntry& entry : Strings)
    {
        if (entry.id == id)
            return entry.text;
    }
    return nullptr;
}

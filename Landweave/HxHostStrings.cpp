/*
 * Answers a string lookup from a fixed table of numbers and texts, for instance the string half of
 * the program's resource lookup. The texts are literals, so a returned pointer stays valid for the
 * whole run and must not be freed.
 */
#include "HxHostStrings.h"

namespace
{
struct StringEntry
{
    unsigned id;
    const char* text;
};

// Some entries hold a single space: these are found and give " ", whereas an unlisted number such
// as 2 gives null. A "%s" is returned as it stands.
const StringEntry Strings[] = {
    {1, "Landweave"},
    {101, " "},
    {102, " "},
    {128, "Process changes made in the user interface and update the simulation for the current time"},
    {129, "Increment the simulation time and update all variables"},
    {130, "Take simulation steps until end, pause or stop"},
    {131, "Stop the current run"},
    {132, "Reset simulation to start time"},
    {133, "Set the times at which a simulation run should stop automatically"},
    {134, "Set the duration of a normal run"},
    {139, "Write model output to an Excel file"},
    {140, "Store calculated maps on disk"},
    {141, "Store a movie of a map as it changes during the simulation run"},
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

// A product library with the online version check only. Each check appends a line, "startup" or
// "menu", to the file "version-checks.txt" in the folder named by the environment variable
// LANDWEAVE_TEST_PENDING_DIR; it finds no newer version and tells nobody.

#include "HxProjectInfoExports.h"

#include <cstdlib>
#include <fstream>
#include <string>

#define TEST_EXPORT extern "C" __attribute__((visibility("default")))

TEST_EXPORT bool Init()
{
    return true;
}

TEST_EXPORT void DoOnlineVersionCheck(wxWindow*, HxSettings* settings, bool atStartup)
{
    const char* folder = std::getenv("LANDWEAVE_TEST_PENDING_DIR");
    if (folder == nullptr || settings == nullptr)
        return;
    std::ofstream(std::string(folder) + "/version-checks.txt", std::ios::app)
        << (atStartup ? "startup" : "menu") << "\n";
}

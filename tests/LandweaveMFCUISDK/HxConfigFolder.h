/*
 * Gives a test its own temporary configuration folder through an environment variable, and on
 * destruction restores the variable's earlier value or unsets it.
 */
#pragma once

#include "LandweaveTestSupport.h"

#include <cstdlib>
#include <string>

namespace LandweaveTest
{
/// Points LANDWEAVE_CONFIG_DIR at a folder of the test's own while it lives.
class ConfigFolder
{
public:
    ConfigFolder()
    {
        const char* previous = std::getenv("LANDWEAVE_CONFIG_DIR");
        // A variable that is set but empty counts as previous, so it comes back empty rather than
        // unset. Its text is copied because setenv may invalidate the pointer.
        m_HadPrevious = previous != nullptr;
        if (m_HadPrevious)
            m_Previous = previous;
        setenv("LANDWEAVE_CONFIG_DIR", m_Dir.Path().string().c_str(), 1);
    }
    ~ConfigFolder()
    {
        if (m_HadPrevious)
            setenv("LANDWEAVE_CONFIG_DIR", m_Previous.c_str(), 1);
        else
            unsetenv("LANDWEAVE_CONFIG_DIR");
    }
    std::string File(const std::string& name) const { return m_Dir.File(name); }

private:
    TempDir m_Dir;
    bool m_HadPrevious = false;
    std::string m_Previous;
};
} // namespace LandweaveTest

#pragma once

#include <boost/thread/mutex.hpp>

#include <map>
#include <string>

class HxModelBlockLibrary;

namespace Loki
{
template <class T> struct CreateUsingNew;
}

/// The process-wide registry of loaded model-block plug-in libraries.
///
/// A library is loaded by the first request for its file name and then shared by every later
/// request for the same name, for all projects of the process; names compare byte by byte, so the
/// same file asked for under two spellings is loaded twice. Names come from project files and are
/// taken only as bare file names in the program's folder (`HxDynamicLibrary::m_BasePath`); "X.dll"
/// loads the file "X.so" there. Libraries stay loaded until the process ends: the blocks made by a
/// library must be gone by then. Requests of several threads are served one at a time.
class HxLibraryManager
{
public:
    /// The one manager, made on first use and destroyed at process exit; a call after that raises
    /// `std::logic_error` "Dead Reference Detected".
    static HxLibraryManager& Instance();

    HxLibraryManager(const HxLibraryManager&) = delete;
    HxLibraryManager& operator=(const HxLibraryManager&) = delete;

    /// The library loaded under `fileName`, loading it on the first request; null when it cannot be
    /// loaded, with the loader's reason in `errorText`. A failed load is not remembered: the next
    /// request tries again.
    HxModelBlockLibrary* GetLibrary(const char* fileName, std::string& errorText);
    /// Unloads and forgets the library loaded under `fileName`; false when there is none. Blocks made
    /// by it must be gone: nothing keeps track of them.
    bool ReleaseLibrary(const char* fileName);

protected:
    HxLibraryManager();
    /// Deletes every library, which unloads it.
    ~HxLibraryManager();

private:
    friend struct Loki::CreateUsingNew<HxLibraryManager>;

    std::map<std::string, HxModelBlockLibrary*> m_Libraries;
    boost::mutex m_Mutex;
};

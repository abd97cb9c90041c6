#pragma once

#include <cstdint>
#include <string>

// Resources by number. A library that carries resources (the language resource library and the
// user-interface libraries) exports one C function, `LandweaveFindResource`, that answers the
// resource of a kind and a number, or null when it has none. The kinds keep the numbers of the
// Windows resource types.
extern "C" {

enum HxResourceKind : unsigned
{
    HxResourceCursor = 1, ///< answers a `const HxCursorResource*`
    HxResourceBitmap = 2, ///< answers a `const HxImageResource*`
    HxResourceIcon = 3,   ///< answers a `const HxImageResource*`
    HxResourceDialog = 5, ///< answers a `const HxDialogResource*`
    HxResourceString = 6  ///< answers a `const char*`: zero-terminated UTF-8
};

/// An image: `width` × `height` pixels, row by row from the top, each 0xAARRGGBB with straight
/// (not premultiplied) alpha.
struct HxImageResource
{
    std::uint32_t width;
    std::uint32_t height;
    const std::uint32_t* pixels;
};

/// A mouse cursor: its image and the pixel of the image that points.
struct HxCursorResource
{
    HxImageResource image;
    std::uint32_t hotspotX;
    std::uint32_t hotspotY;
};

/// A dialog builder: `build` creates the controls of the dialog, with their window ids and texts, in
/// `dialog`, an empty dialog window of the toolkit that the library carrying the builder is built on.
struct HxDialogResource
{
    void (*build)(void* dialog);
};

/// The one export of a resource library. The answer lives as long as the library stays loaded.
typedef const void* (*HxFindResourceFunction)(unsigned kind, unsigned id);
}

/// The name under which resource libraries export their `HxFindResourceFunction`.
constexpr const char* HxFindResourceExport = "LandweaveFindResource";

/// The module that contains `address`, as the handle that `HxResourceManager::GetModule` answers
/// for a library; null when unknown. A library names its own module with the address of one of its
/// functions.
void* HxModuleOf(const void* address);

/// The resource of `kind` and `id` that `module` itself exports (null `module`: the program), or
/// null when it has none. Only the module's own `LandweaveFindResource` is asked, never one that a
/// library it depends on exports under that name.
const void* HxFindResourceIn(const void* module, unsigned kind, unsigned id);

/// A cursor of a resource library; null for none.
using HxCursorHandle = const HxCursorResource*;

/// The language resources: the user-interface strings and cursors of one language, taken by number
/// from the language resource library, the file base name + language + ".so" (for the host
/// "vevivEN.so") beside the program.
///
/// Copies share the loaded library; the library stays loaded until the process ends. The process
/// reaches the one manager through `HxResourceManagerSingleton`. The language is chosen at start-up;
/// after that the lookups may be called from any thread.
class HxResourceManager
{
public:
    /// The base name is the program's file name until the host sets another; no library is loaded.
    HxResourceManager();
    HxResourceManager(const HxResourceManager& other) = default;
    HxResourceManager& operator=(const HxResourceManager& other) = default;
    /// Leaves the library loaded.
    ~HxResourceManager();

    void SetBaseName(const std::string& baseName);
    const std::string& GetBaseName() const;

    /// Loads the library base name + `language` + ".so" from the executable's folder or, when it is
    /// not there, from the current folder (there only a file that nobody but its owner, the user or
    /// root, can write). True when the file exists in one of them, even when it cannot be loaded
    /// (then nothing is loaded; the reason goes to the debugger output). When it exists in neither,
    /// shows "Resource dll not found! Please reinstall." as an error box and answers false, keeping
    /// the library loaded before. A library loaded before is never freed.
    bool SetLanguage(const std::string& language);

    /// The string `id` of the library, cut to 511 bytes (at a character boundary); empty when the
    /// library has none or none is loaded.
    std::string GetString(unsigned int id) const;
    /// The cursor `id` of the library; null when it has none or none is loaded.
    HxCursorHandle GetCursor(unsigned short id) const;
    /// The handle of the loaded library; null while none is loaded.
    void* GetModule() const;

private:
    const void* Find(unsigned kind, unsigned id) const;

    std::string m_BaseName;
    void* m_hModule;
};

/// The process's one `HxResourceManager`, created on first use and destroyed at process exit; a use
/// after that throws `std::logic_error` ("Dead Reference Detected"). Its creation is guarded by a
/// lock, so the first use may come from any thread.
class HxResourceManagerSingleton
{
public:
    static HxResourceManager& Instance();
};

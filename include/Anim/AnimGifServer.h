#pragma once

#include <cstdint>

/// What a client of the animated-GIF server Anim.so needs: the COM-style types, result codes and
/// identifiers, the interfaces of the `AnimGif` object and its class factory, and the module's
/// entry points (found with dlsym). File names are UTF-8. An object is used from one thread at a
/// time; different objects may be used on different threads at once.
namespace AnimGif::Com
{
using HRESULT = int32_t;

struct GUID
{
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];

    bool operator==(const GUID& other) const
    {
        if (data1 != other.data1 || data2 != other.data2 || data3 != other.data3)
            return false;
        for (int i = 0; i < 8; ++i)
            if (data4[i] != other.data4[i])
                return false;
        return true;
    }
    bool operator!=(const GUID& other) const { return !(*this == other); }
};

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);

// The platform's interface identifiers.
constexpr GUID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr GUID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr GUID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr GUID IID_IObjectWithSite = {
    0xFC4801A3, 0x2BA9, 0x11CF, {0xA2, 0x29, 0x00, 0xAA, 0x00, 0x3D, 0x73, 0x52}};

// Ours: the class, its interface and the type library it would be described by.
constexpr GUID CLSID_AnimGif = {0xE90D6A6E, 0x010E, 0x4A07, {0x95, 0x28, 0xC8, 0xDE, 0x7C, 0x04, 0x05, 0x7F}};
constexpr GUID IID_IAnimGif = {0xE914EEDC, 0x8458, 0x47FB, {0x88, 0x09, 0xF2, 0x4E, 0x23, 0x36, 0xC0, 0x9B}};
constexpr GUID LIBID_ANIMLib = {0x9DE581B9, 0x18D3, 0x4096, {0x84, 0x42, 0x70, 0x25, 0x86, 0xA6, 0xBD, 0x67}};

constexpr const char* kProgId = "LANDWEAVE.AnimGif.1";
constexpr const char* kVersionIndependentProgId = "LANDWEAVE.AnimGif";
constexpr const char* kClassName = "AnimGif Class";
constexpr const char* kThreadingModel = "Apartment";

// Dispatch identifiers of the members of IAnimGif.
constexpr int32_t DISPID_WriteFile = 1;
constexpr int32_t DISPID_AddBitmap = 2;
constexpr int32_t DISPID_ClearImages = 3;
constexpr int32_t DISPID_DelayTime = 4;
constexpr int32_t DISPID_Loop = 5;

class IUnknown
{
public:
    virtual HRESULT QueryInterface(const GUID& iid, void** object) noexcept = 0;
    virtual uint32_t AddRef() noexcept = 0;
    virtual uint32_t Release() noexcept = 0;

protected:
    ~IUnknown() = default;
};

class IClassFactory : public IUnknown
{
public:
    virtual HRESULT CreateInstance(IUnknown* outer, const GUID& iid, void** object) noexcept = 0;
    /// Non-zero counts a lock that keeps the module loaded, zero gives one back; E_FAIL, with
    /// nothing changed, when no lock is left to give back.
    virtual HRESULT LockServer(int32_t lock) noexcept = 0;

protected:
    ~IClassFactory() = default;
};

class IObjectWithSite : public IUnknown
{
public:
    virtual HRESULT SetSite(IUnknown* site) noexcept = 0;
    virtual HRESULT GetSite(const GUID& iid, void** site) noexcept = 0;

protected:
    ~IObjectWithSite() = default;
};

/// Collects 8-bit bitmap files as frames and writes them as one animated GIF file.
class IAnimGif : public IUnknown
{
public:
    /// Writes the animation with the delay and loop flag in force now; the object stays as it is.
    /// The file is replaced only once it is complete. E_INVALIDARG for a null or empty name,
    /// E_FAIL when the file cannot be written.
    virtual HRESULT WriteFile(const char* fileName) noexcept = 0;
    /// Reads and encodes an 8-bit bitmap file as the next frame; the screen grows to the largest
    /// width and height added. E_INVALIDARG for a null or empty name, E_FAIL (nothing changed)
    /// for a file that cannot be read or is not an 8-bit bitmap.
    virtual HRESULT AddBitmap(const char* fileName) noexcept = 0;
    /// Removes every frame and sets the screen to 0 × 0; delay and loop stay.
    virtual HRESULT ClearImages() noexcept = 0;
    /// The frame delay in milliseconds (0…9990, in steps of 10); initially 250.
    virtual HRESULT get_DelayTime(int16_t* value) noexcept = 0;
    /// Clamped to 0…9999 and kept in hundredths of a second.
    virtual HRESULT put_DelayTime(int16_t value) noexcept = 0;
    /// 1 when the animation repeats without end, else 0; initially 1.
    virtual HRESULT get_Loop(int32_t* value) noexcept = 0;
    virtual HRESULT put_Loop(int32_t value) noexcept = 0;

protected:
    ~IAnimGif() = default;
};

// The module's entry points, `extern "C"`: the only names the module exports.
using DllGetClassObjectFunction = HRESULT (*)(const GUID* clsid, const GUID* iid, void** object);
using DllCanUnloadNowFunction = HRESULT (*)();
/// Stands in for the registry's program-identifier keys: the class object for both program
/// identifiers, CLASS_E_CLASSNOTAVAILABLE for any other.
using GetClassObjectByProgIdFunction = HRESULT (*)(const char* progId, const GUID* iid, void** object);
constexpr const char* kDllGetClassObject = "DllGetClassObject";
constexpr const char* kDllCanUnloadNow = "DllCanUnloadNow";
constexpr const char* kGetClassObjectByProgId = "AnimGetClassObjectByProgId";
} // namespace AnimGif::Com

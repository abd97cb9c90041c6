// The animated-GIF server: the `AnimGif` object behind IAnimGif, its class factory and the
// module's entry points. No exception leaves an entry point.

#include "Anim/AnimGifServer.h"
#include "Anim/FileReplacement.h"
#include "Anim/ServerAnimation.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>

using namespace AnimGif::Com;

namespace
{
/// Live objects and server locks: the module may be unloaded only when both are 0.
std::atomic<long> g_ModuleCount{0};
std::atomic<long> g_LockCount{0};

// Collects bitmaps in `m_Animation` and writes them out as one animation. Its public interfaces
// hand QueryInterface, AddRef and Release to `m_Outer`, while `m_Inner` keeps the object's own
// count and deletes it. Without an outer object `m_Outer` is `m_Inner`, so both paths end at the
// same count.
class AnimGifObject final : public IAnimGif, public IObjectWithSite
{
public:
    // `outer` is stored without an AddRef, because an aggregated object holding its own outer
    // would form a cycle that keeps both alive. The object's count starts at 0, so the creator
    // must take the first reference through `Inner`.
    explicit AnimGifObject(IUnknown* outer) : m_Outer(outer ? outer : &m_Inner) { ++g_ModuleCount; }
    ~AnimGifObject()
    {
        if (m_Site)
            m_Site->Release();
        // The count drops after the site's Release has returned, so the module still counts as in
        // use while that foreign call runs.
        --g_ModuleCount;
    }
    AnimGifObject(const AnimGifObject&) = delete;
    AnimGifObject& operator=(const AnimGifObject&) = delete;

    /// The unknown that owns the object's life: the outer object's when aggregated.
    IUnknown* Inner() { return &m_Inner; }

    // Every interface but the inner unknown goes through the controlling unknown.
    HRESULT QueryInterface(const GUID& iid, void** object) noexcept override
    {
        return m_Outer->QueryInterface(iid, object);
    }
    uint32_t AddRef() noexcept override { return m_Outer->AddRef(); }
    uint32_t Release() noexcept override { return m_Outer->Release(); }

    HRESULT WriteFile(const char* fileName) noexcept override
    {
        if (!fileName || !*fileName)
            return E_INVALIDARG;
        try
        {
            // The lambda just fills the stream it is given; `ReplaceFile` owns the file and moves
            // it into place if writing succeeds. An exception passes through `ReplaceFile`, which
            // removes its temporary file, and becomes an error code in the handlers below.
            const auto write = [this](std::FILE* file)
            {
                return m_Animation.WriteAnimation(file);
            };
            return AnimGif::ReplaceFile(fileName, write) ? S_OK : E_FAIL;
        }
        catch (const std::bad_alloc&)
        {
            return E_OUTOFMEMORY;
        }
        catch (...)
        {
            return E_FAIL;
        }
    }

    HRESULT AddBitmap(const char* fileName) noexcept override
    {
        if (!fileName || !*fileName)
            return E_INVALIDARG;
        try
        {
            // The bitmap is read into a separate frame first, so an unreadable file leaves the
            // animation as it was.
            auto frame = std::make_unique<AnimGif::Server::GifFrame>();
            if (!frame->ReadBitmap(std::string(fileName)))
                return E_FAIL;
            // If memory runs out here, the list still holds exactly its old frames.
            m_Animation.frames.reserve(m_Animation.frames.size() + 1);
            m_Animation.AddFrame(std::move(frame));
            return S_OK;
        }
        catch (const std::bad_alloc&)
        {
            return E_OUTOFMEMORY;
        }
        catch (...)
        {
            return E_FAIL;
        }
    }

    HRESULT ClearImages() noexcept override
    {
        m_Animation.Clear();
        return S_OK;
    }

    // Undoes the division in `put_DelayTime`. A delay set there is at most 999, so the product,
    // 9990, fits the 16-bit result.
    HRESULT get_DelayTime(int16_t* value) noexcept override
    {
        if (!value)
            return E_POINTER;
        *value = static_cast<int16_t>(m_Animation.graphicControl.delayTime * 10);
        return S_OK;
    }
    // Limits the value to 0..9999 and drops the remainder of the division by ten: 125 is stored as
    // 12 and reads back as 120, while 9 and negative values become 0.
    HRESULT put_DelayTime(int16_t value) noexcept override
    {
        const int clamped = std::clamp<int>(value, 0, 9999);
        m_Animation.graphicControl.delayTime = static_cast<uint16_t>(clamped / 10);
        return S_OK;
    }

    HRESULT get_Loop(int32_t* value) noexcept override
    {
        if (!value)
            return E_POINTER;
        *value = m_Animation.loop ? 1 : 0;
        return S_OK;
    }
    HRESULT put_Loop(int32_t value) noexcept override
    {
        m_Animation.loop = value != 0 ? 1 : 0;
        return S_OK;
    }

    // A null site just drops the old one. The new site gains its reference before the old one
    // loses its own: if both are the same object and this is its last reference, the other order
    // would destroy it.
    HRESULT SetSite(IUnknown* site) noexcept override
    {
        if (site)
            site->AddRef();
        if (m_Site)
            m_Site->Release();
        m_Site = site;
        return S_OK;
    }
    // On success the reference comes from the site's own QueryInterface and belongs to the caller.
    HRESULT GetSite(const GUID& iid, void** site) noexcept override
    {
        if (!site)
            return E_POINTER;
        *site = nullptr;
        if (!m_Site)
            return E_FAIL;
        return m_Site->QueryInterface(iid, site);
    }

private:
    /// The object's own unknown: identity and reference count, never delegated.
    class InnerUnknown final : public IUnknown
    {
    public:
        // Just stores the reference, as the object is still being constructed at this point.
        explicit InnerUnknown(AnimGifObject& object) : m_Object(object) {}

        HRESULT QueryInterface(const GUID& iid, void** object) noexcept override
        {
            if (!object)
                return E_POINTER;
            if (iid == IID_IUnknown)
                *object = static_cast<IUnknown*>(this);
            else if (iid == IID_IAnimGif)
                *object = static_cast<IAnimGif*>(&m_Object);
            else if (iid == IID_IObjectWithSite)
                *object = static_cast<IObjectWithSite*>(&m_Object);
            else
            {
                // IDispatch included: there is no type library to serve it from.
                *object = nullptr;
                return E_NOINTERFACE;
            }
            // The reference is taken through the pointer being returned. For IUnknown that raises
            // `m_References`; for the other interfaces it goes to `m_Outer`, so an aggregated
            // object charges them to its outer object.
            static_cast<IUnknown*>(*object)->AddRef();
            return S_OK;
        }
        uint32_t AddRef() noexcept override { return ++m_References; }
        uint32_t Release() noexcept override
        {
            // The count is copied to a local because deleting the object also destroys this member
            // of it, and `m_References` with it.
            const uint32_t left = --m_References;
            if (left == 0)
                delete &m_Object;
            return left;
        }

    private:
        AnimGifObject& m_Object;
        uint32_t m_References = 0;
    };

    InnerUnknown m_Inner{*this};
    IUnknown* const m_Outer;
    // Holds one reference from `SetSite` until the site is replaced or the object dies; null when
    // there is none.
    IUnknown* m_Site = nullptr;
    AnimGif::Server::GifAnimation m_Animation;
};

/// One per process; it lives as long as the module, so its references count nothing.
class AnimGifFactory final : public IClassFactory
{
public:
    HRESULT QueryInterface(const GUID& iid, void** object) noexcept override
    {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IClassFactory)
        {
            *object = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() noexcept override { return 2; }
    uint32_t Release() noexcept override { return 1; }

    HRESULT CreateInstance(IUnknown* outer, const GUID& iid, void** object) noexcept override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        // An outer object must receive the inner unknown. Any other interface delegates to the
        // outer, which would leave nobody able to release the new object.
        if (outer && iid != IID_IUnknown)
            return CLASS_E_NOAGGREGATION;
        auto* created = new (std::nothrow) AnimGifObject(outer);
        if (!created)
            return E_OUTOFMEMORY;
        IUnknown* inner = created->Inner();
        // A temporary reference guards the query. For a plain IAnimGif request the count goes 0,
        // 1, 2 and back to 1, the caller's. If the query fails it goes 0, 1, 0, and the Release
        // deletes the object.
        inner->AddRef();
        const HRESULT result = inner->QueryInterface(iid, object);
        inner->Release();
        return result;
    }
    HRESULT LockServer(int32_t lock) noexcept override
    {
        if (lock)
        {
            ++g_LockCount;
            return S_OK;
        }
        // An unlock without a lock gives nothing back: the count of a client's locks never goes
        // below none, nor takes away what a live object holds.
        long locks = g_LockCount.load();
        // A failed exchange reloads `locks`, so the loop ends when this thread has lowered a
        // positive count or when others have brought it to 0.
        while (locks > 0)
            if (g_LockCount.compare_exchange_weak(locks, locks - 1))
                return S_OK;
        return E_FAIL;
    }
};

AnimGifFactory g_Factory;

// Shared by both lookup entry points, which test the class first and leave the remaining pointer
// checks to this function.
HRESULT FactoryFor(const GUID* iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!iid)
        return E_INVALIDARG;
    return g_Factory.QueryInterface(*iid, object);
}
} // namespace

// The result is cleared before the class is checked, so a caller that ignores the error code finds
// null and not a stale pointer.
extern "C" __attribute__((visibility("default"))) HRESULT
DllGetClassObject(const GUID* clsid, const GUID* iid, void** object) noexcept
{
    if (object)
        *object = nullptr;
    if (!clsid || *clsid != CLSID_AnimGif)
        return CLASS_E_CLASSNOTAVAILABLE;
    return FactoryFor(iid, object);
}

// S_FALSE is a success code too, so callers must compare with S_OK. A factory pointer alone does
// not keep the module loaded; that takes `LockServer`.
extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() noexcept
{
    return g_ModuleCount.load() == 0 && g_LockCount.load() == 0 ? S_OK : S_FALSE;
}

// Finds the same factory by name. Either form of the name matches, but the comparison is exact,
// including upper and lower case.
extern "C" __attribute__((visibility("default"))) HRESULT
AnimGetClassObjectByProgId(const char* progId, const GUID* iid, void** object) noexcept
{
    if (object)
        *object = nullptr;
    if (!progId || (std::strcmp(progId, kProgId) != 0 && std::strcmp(progId, kVersionIndependentProgId) != 0))
        return CLASS_E_CLASSNOTAVAILABLE;
    return FactoryFor(iid, object);
}

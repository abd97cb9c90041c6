/*
 * Gives tests the animated-GIF server through nothing but a library handle and three looked-up
 * symbols. AnimServerModule resolves them on construction and keeps a failure as text, so Loaded()
 * must be checked before Factory() or Create(), which call through the pointers unchecked.
 * ServerObject holds the single reference of one created object. Declare it after its module, so
 * that it is released before the library is closed.
 */
#pragma once

// Anim.so loaded by path as an outside client loads it.

#include "Anim/AnimGifServer.h"

#include <dlfcn.h>

#include <string>

namespace AnimTest
{
struct AnimServerModule
{
    AnimServerModule()
    {
        // RTLD_NOW makes an unresolved function fail here instead of at a later call; RTLD_LOCAL
        // keeps the server's symbols out of the lookup for other libraries.
        handle = dlopen((std::string(LANDWEAVE_BIN_DIR) + "/Anim.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
        {
            error = dlerror();
            return;
        }
        getClassObject = reinterpret_cast<AnimGif::Com::DllGetClassObjectFunction>(
            dlsym(handle, AnimGif::Com::kDllGetClassObject));
        canUnloadNow = reinterpret_cast<AnimGif::Com::DllCanUnloadNowFunction>(
            dlsym(handle, AnimGif::Com::kDllCanUnloadNow));
        byProgId = reinterpret_cast<AnimGif::Com::GetClassObjectByProgIdFunction>(
            dlsym(handle, AnimGif::Com::kGetClassObjectByProgId));
        if (!getClassObject || !canUnloadNow || !byProgId)
            error = "an entry point is missing";
    }
    ~AnimServerModule()
    {
        // Objects obtained from the module must be released by now, because closing it may unmap
        // their code.
        if (handle)
            dlclose(handle);
    }
    AnimServerModule(const AnimServerModule&) = delete;
    AnimServerModule& operator=(const AnimServerModule&) = delete;

    bool Loaded() const { return error.empty(); }

    AnimGif::Com::IClassFactory* Factory() const
    {
        void* factory = nullptr;
        getClassObject(&AnimGif::Com::CLSID_AnimGif, &AnimGif::Com::IID_IClassFactory, &factory);
        return static_cast<AnimGif::Com::IClassFactory*>(factory);
    }
    /// A new object with one reference, or null.
    AnimGif::Com::IAnimGif* Create() const
    {
        AnimGif::Com::IClassFactory* factory = Factory();
        void* object = nullptr;
        if (!factory ||
            factory->CreateInstance(nullptr, AnimGif::Com::IID_IAnimGif, &object) != AnimGif::Com::S_OK)
            return nullptr;
        return static_cast<AnimGif::Com::IAnimGif*>(object);
    }

    void* handle = nullptr;
    std::string error;
    AnimGif::Com::DllGetClassObjectFunction getClassObject = nullptr;
    AnimGif::Com::DllCanUnloadNowFunction canUnloadNow = nullptr;
    AnimGif::Com::GetClassObjectByProgIdFunction byProgId = nullptr;
};

/// An object released when the test ends.
class ServerObject
{
public:
    // A failed creation leaves a null pointer, which the destructor accepts but operator-> does
    // not check.
    explicit ServerObject(const AnimServerModule& module) : m_Object(module.Create()) {}
    ~ServerObject()
    {
        if (m_Object)
            m_Object->Release();
    }
    // A copy would release the same reference a second time.
    ServerObject(const ServerObject&) = delete;
    ServerObject& operator=(const ServerObject&) = delete;
    AnimGif::Com::IAnimGif* operator->() const { return m_Object; }
    AnimGif::Com::IAnimGif* get() const { return m_Object; }

private:
    AnimGif::Com::IAnimGif* m_Object;
};
} // namespace AnimTest

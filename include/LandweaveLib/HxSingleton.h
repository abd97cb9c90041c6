#pragma once

#include <loki/Singleton.h>

#include <mutex>

namespace LandweaveLib
{

/// The process-wide instance of `T`, made on first use and destroyed at exit: Loki's singleton
/// holder with its single-threaded policy, whose creation this holder guards with its own mutex
/// (Loki's class-level locking does not build with the compilers in use). Threads may ask for the
/// instance at the same time.
template <class T>
class HxSingleton
{
public:
    static T& Instance()
    {
        static std::mutex creation;
        std::lock_guard<std::mutex> lock(creation);
        return Loki::SingletonHolder<T, Loki::CreateUsingNew, Loki::DefaultLifetime, Loki::SingleThreaded>::Instance();
    }
};

} // namespace LandweaveLib

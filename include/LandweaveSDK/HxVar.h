#pragma once

#include "LandweaveSDK/HxVarBase.h"

/// A variable of a block holding one value of type T inside the variable object.
///
/// The block reads and writes the value directly through `GetValue`, without a lock: only the
/// simulation side writes it (computations, reading XML, taking over a user change while the caller
/// holds `HxInterfacePortBase::m_Mutex`). The ports of the variable keep a pointer to the value, so a
/// variable is neither copied nor moved; it lives as long as the block whose member it is.
template <class T> class HxVar : public HxVarBase
{
public:
    using value_type = T;

    HxVar(const HxVar&) = delete;
    HxVar& operator=(const HxVar&) = delete;

    T& GetValue() { return m_Value; }
    const T& GetValue() const { return m_Value; }

protected:
    HxVar(const char* xmlId, const T& initialValue) : HxVarBase(xmlId), m_Value(initialValue) {}

    T m_Value;
};

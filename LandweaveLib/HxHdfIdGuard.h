#pragma once

// The owner of one identifier of the HDF5 library, shared by the library's writer and the reader
// program.
#include <hdf5.h>

namespace LandweaveHdf
{

// Closes one identifier of the kind `close` takes when it is valid.
class HxIdGuard
{
public:
    HxIdGuard(hid_t id, herr_t (*close)(hid_t)) : m_Id(id), m_Close(close) {}
    ~HxIdGuard()
    {
        if (m_Id >= 0)
            m_Close(m_Id);
    }
    HxIdGuard(const HxIdGuard&) = delete;
    HxIdGuard& operator=(const HxIdGuard&) = delete;
    hid_t Get() const { return m_Id; }
    bool Valid() const { return m_Id >= 0; }

private:
    hid_t m_Id;
    herr_t (*m_Close)(hid_t);
};

} // namespace LandweaveHdf

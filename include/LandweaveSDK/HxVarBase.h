#pragma once

#include "LandweaveLib/HxFileNameCollection.h"
#include "LandweaveSDK/HxVarType.h"

#include <boost/date_time/posix_time/ptime.hpp>
#include <xercesc/dom/DOMElement.hpp>

#include <string>

/// The base of every variable and parameter of a block.
///
/// Variables are members of the block that computes them and register themselves with it while they
/// are constructed (`HxElementaryModelBlock::RegisterVariable`). The XML id names the variable's
/// element in the block's XML, prefixes its external file descriptions and names its interface port.
class HxVarBase
{
public:
    /// A null id gives the empty id.
    explicit HxVarBase(const char* xmlId);
    HxVarBase(const HxVarBase& other);
    HxVarBase& operator=(const HxVarBase& other);
    virtual ~HxVarBase();

    const std::string& GetXmlID() const { return m_XmlId; }

    virtual HxVarType GetVarType() const = 0;
    /// A timed variable takes its value for `time`; the default does nothing.
    virtual void UpdateValue(boost::posix_time::ptime time);
    /// Reads the value from the variable's element; false when it cannot.
    virtual bool OnRead(const xercesc::DOMElement* element) = 0;
    /// Writes the value into the given element; false when it cannot.
    virtual bool OnWrite(xercesc::DOMElement* element) const = 0;
    /// The files the value lives in; the default has none.
    virtual LandweaveLib::File::HxFileNameCollection GetExternalFileNames() const;
    /// Offers the value new files; answers whether it took them. The default takes nothing.
    virtual bool SetExternalFileNames(const LandweaveLib::File::HxFileNameCollection& files);
    /// Whether `other`, a variable of the same type, holds an equal value.
    virtual bool IsEqual(const HxVarBase& other) const = 0;
    /// Copies the value of `source`, a variable of the same type; a variable that is no parameter
    /// raises an error instead.
    virtual bool CopyValue(const HxVarBase& source) = 0;

private:
    std::string m_XmlId;
};

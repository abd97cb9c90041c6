#pragma once

// Member-by-member reading and writing of a record stored as one element with one child element per
// member, the child named after the member. A record's `OnRead`/`OnWrite` makes one
// `HxXMLStructMember` per member, one reader or writer on its stack, binds the members to it, reads or
// writes them in the record's member order and answers the success flag.
//
// Header-only: compiled into every plug-in that stores records.

#include "LandweaveSDK/HxXMLValueIO.h"

#include <xercesc/dom/DOMElement.hpp>

#include <string>

/// Common state of a record reader or writer: the record's element name, a success flag that the
/// first failing member clears for good, and the message of the last failure.
class HxXMLStructIO
{
public:
    explicit HxXMLStructIO(const std::string& recordName) : m_RecordName(recordName) {}
    virtual ~HxXMLStructIO() = default;
    HxXMLStructIO(const HxXMLStructIO&) = delete;
    HxXMLStructIO& operator=(const HxXMLStructIO&) = delete;

    /// The record element to read from; null in the base.
    virtual const xercesc::DOMElement* GetReadElement() const { return nullptr; }
    /// The record element to write into; null in the base.
    virtual xercesc::DOMElement* GetWriteElement() { return nullptr; }

    /// Marks the record as failed; `message` replaces the error text.
    void Fail(const std::string& message)
    {
        m_Success = false;
        m_ErrorText = message;
    }

    std::string m_RecordName;
    bool m_Success = true;
    std::string m_ErrorText;
};

/// Reads a record from the element given to it when that element bears the record's name, else from
/// the element's first child of that name. Without either, every member fails, and the missing record
/// element is noted as the cause. Does not own the element; lives on the stack of one record
/// function.
class HxXMLStructReader : public HxXMLStructIO
{
public:
    HxXMLStructReader(const xercesc::DOMElement* element, const std::string& recordName)
        : HxXMLStructIO(recordName),
          m_Element(LandweaveSDK::XMLValueIO::HasTagName(element, recordName)
                        ? element
                        : LandweaveSDK::XMLValueIO::FindChildElement(element, recordName))
    {
        if (m_Element == nullptr && element != nullptr)
            LandweaveLib::XML::NoteMissingXmlElement(element, recordName);
    }

    const xercesc::DOMElement* GetReadElement() const override { return m_Element; }

private:
    const xercesc::DOMElement* m_Element;
};

/// Writes a record into the element given to it when that element bears the record's name, else into
/// a new child of that name appended to the element. Does not own the element; lives on the stack of
/// one record function.
class HxXMLStructWriter : public HxXMLStructIO
{
public:
    HxXMLStructWriter(xercesc::DOMElement* element, const std::string& recordName)
        : HxXMLStructIO(recordName),
          m_Element(element == nullptr || LandweaveSDK::XMLValueIO::HasTagName(element, recordName)
                        ? element
                        : LandweaveSDK::XMLValueIO::AppendChildElement(element, recordName))
    {
    }

    xercesc::DOMElement* GetWriteElement() override { return m_Element; }

private:
    xercesc::DOMElement* m_Element;
};

/// Binds one member of a record, by name and storage, to a reader or writer. The value goes through
/// the `OnRead`/`OnWrite` overload of T. The binding refers to the member and to the reader or writer
/// without owning either; both must outlive it.
template <class T> class HxXMLStructMember
{
public:
    HxXMLStructMember(const std::string& name, T& value) : m_Name(name), m_Value(value) {}

    void SetIO(HxXMLStructIO& io) { m_IO = &io; }

    /// Reads the member from the first child of the record element that bears its name, wherever it
    /// stands. A missing record element, a missing member element or a value that does not parse fails
    /// with "Failed to read " and the member name; a missing member element is noted as the cause
    /// (`LandweaveLib::XML::NoteMissingXmlElement`). Answers whether this member was read.
    [[nodiscard]] bool Read()
    {
        if (m_IO == nullptr)
            return false;
        const xercesc::DOMElement* element =
            LandweaveSDK::XMLValueIO::FindChildElement(m_IO->GetReadElement(), m_Name);
        if (element == nullptr && m_IO->GetReadElement() != nullptr)
            LandweaveLib::XML::NoteMissingXmlElement(m_IO->GetReadElement(), m_Name);
        if (element == nullptr || !OnRead(element, m_Value))
        {
            m_IO->Fail("Failed to read " + m_Name);
            return false;
        }
        return true;
    }

    /// Appends a child named after the member to the record element, then writes the value into it,
    /// so a failed member still leaves its element. A failure gives "Failed to write " and the member
    /// name. Answers whether this member was written.
    [[nodiscard]] bool Write()
    {
        if (m_IO == nullptr)
            return false;
        xercesc::DOMElement* record = m_IO->GetWriteElement();
        if (record == nullptr)
        {
            m_IO->Fail("Failed to write " + m_Name);
            return false;
        }
        xercesc::DOMElement* element = LandweaveSDK::XMLValueIO::AppendChildElement(record, m_Name);
        if (!OnWrite(element, static_cast<const T&>(m_Value)))
        {
            m_IO->Fail("Failed to write " + m_Name);
            return false;
        }
        return true;
    }

    const std::string& GetName() const { return m_Name; }

private:
    std::string m_Name;
    T& m_Value;
    HxXMLStructIO* m_IO = nullptr;
};

/// A binding of `value` under `name`, not yet tied to a reader or writer.
template <class T> HxXMLStructMember<T> MakeXMLStructMember(const std::string& name, T& value)
{
    return HxXMLStructMember<T>(name, value);
}

/// Reads every binding in turn through `reader` (all of them, also after a failure) and answers the
/// reader's success flag.
template <class... Members>
[[nodiscard]] bool ReadXMLStructMembers(HxXMLStructReader& reader, Members&&... members)
{
    (members.SetIO(reader), ...);
    // Every failure is kept in the reader's flag, which is the answer.
    (static_cast<void>(members.Read()), ...);
    return reader.m_Success;
}

/// Writes every binding in turn through `writer`, in argument order, and answers the writer's
/// success flag.
template <class... Members>
[[nodiscard]] bool WriteXMLStructMembers(HxXMLStructWriter& writer, Members&&... members)
{
    (members.SetIO(writer), ...);
    // Every failure is kept in the writer's flag, which is the answer.
    (static_cast<void>(members.Write()), ...);
    return writer.m_Success;
}

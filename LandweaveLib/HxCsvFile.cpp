#include "LandweaveLib/HxCsvFile.h"
#include "port/HxFileAccess.h"

#include <boost/algorithm/string/trim.hpp>

#include <exception>
#include <utility>

namespace LandweaveLib::IO
{

HxCsvFile::HxCsvFile(bool hasHeader, std::string separators)
    : m_HasHeader(hasHeader), m_Separators(std::move(separators))
{
}

HxCsvFile::~HxCsvFile()
{
    Close();
}

void HxCsvFile::Close()
{
    if (m_Stream.is_open())
        m_Stream.close();
    m_Stream.clear();
    m_Mode = Mode::Closed;
}

bool HxCsvFile::Load()
{
    Close();
    // A FIFO or a device would hold the open for ever.
    if (m_FileName.IsNoFile() || port::IsSpecialFile(m_FileName.GetNative()))
        return false;
    // Reading only, so that files that may not be written load as well.
    m_Stream.open(m_FileName.GetNative(), std::ios::in | std::ios::binary);
    if (!m_Stream.is_open())
    {
        m_Stream.clear();
        return false;
    }
    // A name that opens but cannot be read, such as a folder, holds no data to load.
    if (!CanRead())
    {
        Close();
        return false;
    }
    m_Mode = Mode::Reading;
    SkipByteOrderMark();
    if (m_HasHeader)
    {
        std::string header;
        ReadLine(header);
    }
    return true;
}

bool HxCsvFile::CanRead()
{
    try
    {
        m_Stream.rdbuf()->sgetc();
        return true;
    }
    catch (const std::exception&)
    {
        // The file buffer reports a failed read by an exception.
        return false;
    }
}

void HxCsvFile::SkipByteOrderMark()
{
    // Spreadsheet programs start the UTF-8 files they save with the mark EF BB BF, which is no part
    // of the first field. Anything else at the start is put back.
    static const char mark[] = "\xEF\xBB\xBF";
    std::streambuf* buffer = m_Stream.rdbuf();
    try
    {
        std::size_t matched = 0;
        while (matched < 3 && buffer->sgetc() == static_cast<unsigned char>(mark[matched]))
        {
            buffer->sbumpc();
            ++matched;
        }
        if (matched > 0 && matched < 3 && buffer->pubseekpos(0, std::ios::in) != std::streampos(0))
            m_Stream.setstate(std::ios_base::badbit);
    }
    catch (const std::exception&)
    {
        // A read error ends the data, as in `ReadLine`.
        m_Stream.setstate(std::ios_base::badbit);
    }
}

bool HxCsvFile::ReadLine(std::string& line)
{
    // Files written on other systems end their lines in CRLF or CR: both end a line here, as LF does.
    line.clear();
    if (m_Stream.bad())
        return false;
    std::streambuf* buffer = m_Stream.rdbuf();
    try
    {
        int c = buffer->sbumpc();
        if (c == std::char_traits<char>::eof())
            return false;
        for (; c != std::char_traits<char>::eof(); c = buffer->sbumpc())
        {
            if (c == '\n')
                break;
            if (c == '\r')
            {
                if (buffer->sgetc() == '\n')
                    buffer->sbumpc();
                break;
            }
            line.push_back(static_cast<char>(c));
        }
    }
    catch (const std::exception&)
    {
        // A read error ends the data: what was read of the line before it is the last line, and
        // no further read is tried.
        m_Stream.setstate(std::ios_base::badbit);
        return !line.empty();
    }
    return true;
}

const HxCsvFile::Record& HxCsvFile::ReadRecord()
{
    std::string line;
    if (m_Mode != Mode::Reading || !ReadLine(line))
    {
        m_CurrentRecord = boost::none;
        return m_CurrentRecord;
    }
    std::vector<std::string> fields;
    for (size_t start = 0;;)
    {
        const size_t end = m_Separators.empty() ? std::string::npos : line.find_first_of(m_Separators, start);
        fields.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    if (m_TrimFields)
        for (std::string& field : fields)
            boost::algorithm::trim(field);
    m_CurrentRecord = std::move(fields);
    return m_CurrentRecord;
}

bool HxCsvFile::Reset()
{
    return Load();
}

unsigned int HxCsvFile::GetRecordCount()
{
    if (!Load())
        return 0;
    unsigned int count = 0;
    std::string line;
    while (ReadLine(line))
        ++count;
    return count;
}

bool HxCsvFile::AppendRecord(const Record& record, bool keepOpen)
{
    if (!record)
        return false;
    // A stream open for reading cannot take records: appends always go to the end of the file.
    if (m_Mode == Mode::Reading || (m_Mode == Mode::Appending && !keepOpen))
        Close();
    if (m_Mode != Mode::Appending)
    {
        if (m_FileName.IsNoFile())
            return false;
        m_Stream.open(m_FileName.GetNative(), std::ios::out | std::ios::app | std::ios::binary);
        if (!m_Stream.is_open())
        {
            m_Stream.clear();
            return false;
        }
        m_Mode = Mode::Appending;
    }
    std::string line;
    for (size_t i = 0; i < record->size(); ++i)
    {
        if (i > 0)
            line += m_Separators;
        line += (*record)[i];
    }
    line += '\n';
    m_Stream.write(line.data(), static_cast<std::streamsize>(line.size()));
    bool written = m_Stream.good();
    if (!keepOpen)
    {
        m_Stream.close();
        written = written && !m_Stream.fail();
        Close();
    }
    return written;
}

} // namespace LandweaveLib::IO

/*
 * Reads and writes dBASE tables through shapelib and exchanges text with its callers in UTF-8.
 * `HxDBFFile` holds a shared table handle, and its text methods go through an `HxDBFTextCodec`
 * that is built from the table's code page when first needed and dropped whenever another table is
 * opened or this one closed. Copies share the handle, and the table is closed when the last holder
 * lets go. Except for `GetFieldIndex`, the methods that work on fields and cells need a table that
 * was opened successfully.
 */
#include "LandweaveLib/HxDBFFile.h"

#include "LandweaveLib/HxFormatString.h"
#include "port/HxFileAccess.h"
#include "port/HxShapeReadHooks.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <iconv.h>

namespace LandweaveLib::IO
{

namespace
{

constexpr const char* kLatin1 = "ISO-8859-1";
constexpr const char* kUtf8 = "UTF-8";

/// The code page of a language byte of the table header, 0 for one not known.
int CodePageOfLanguageByte(int ldid)
{
    // Byte 87 is not listed, since `EncodingOfCodePage` answers it before asking here.
    static const struct
    {
        int ldid;
        int codePage;
    } table[] = {
        {1, 437},    {2, 850},    {3, 1252},   {4, 10000}, {8, 865},   {9, 437},   {10, 850},   {11, 437},
        {13, 437},   {14, 850},   {15, 437},   {16, 850},  {17, 437},  {18, 850},  {19, 932},   {20, 850},
        {21, 437},   {22, 850},   {23, 865},   {24, 437},  {25, 437},  {26, 850},  {27, 437},   {28, 863},
        {29, 850},   {31, 852},   {34, 852},   {35, 852},  {36, 860},  {37, 850},  {38, 866},   {55, 850},
        {64, 852},   {77, 936},   {78, 949},   {79, 950},  {80, 874},  {88, 1252}, {89, 1252},  {100, 852},
        {101, 866},  {102, 865},  {103, 861},  {106, 737}, {107, 857}, {108, 863}, {120, 950},  {121, 949},
        {122, 936},  {123, 932},  {124, 874},  {134, 737}, {135, 852}, {136, 857}, {200, 1250}, {201, 1251},
        {202, 1254}, {203, 1253}, {204, 1257},
    };
    for (const auto& entry : table)
        if (entry.ldid == ldid)
            return entry.codePage;
    return 0;
}

// Two pages go by names of their own, the others by their number: 1252 becomes "CP1252".
std::string CodePageName(int codePage)
{
    if (codePage == 65001)
        return kUtf8;
    if (codePage == 10000)
        return "MACINTOSH";
    return "CP" + std::to_string(codePage);
}

bool AllDigits(const std::string& text)
{
    // `isdigit` is undefined for negative values, hence the cast. Empty text does not count as
    // digits, so callers may pass a remainder without testing it.
    return !text.empty() && std::all_of(text.begin(), text.end(),
                                        [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

/// The converter name of what a ".cpg" file or shapelib's "LDID/n" says; empty when it says nothing.
std::string EncodingOfCodePage(std::string text)
{
    const auto blank = [](char c)
    {
        return std::isspace(static_cast<unsigned char>(c)) != 0;
    };
    text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), blank));
    text.erase(std::find_if_not(text.rbegin(), text.rend(), blank).base(), text.end());
    std::string upper = text;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper.rfind("LDID/", 0) == 0)
    {
        const std::string number = upper.substr(5);
        // The limit of three digits keeps `atoi` within the range of an `int`.
        if (!AllDigits(number) || number.size() > 3)
            return std::string();
        if (std::atoi(number.c_str()) == 87)
            return kLatin1;
        // "LDID/3" gives page 1252 and so "CP1252". An unknown byte gives the empty name, which
        // `DBFTextEncoding` turns into Latin-1.
        const int codePage = CodePageOfLanguageByte(std::atoi(number.c_str()));
        return codePage != 0 ? CodePageName(codePage) : std::string();
    }
    if (upper.empty())
        return std::string();
    if (upper == "UTF-8" || upper == "UTF8")
        return kUtf8;
    // This has to come before the test for plain digits below: "88591" means "ISO-8859-1" here,
    // but would become "CP88591" there. "8859-1" and "8859_1" give the same name.
    if (upper.rfind("8859", 0) == 0)
    {
        std::string part = upper.substr(4);
        if (!part.empty() && (part[0] == '-' || part[0] == '_'))
            part.erase(0, 1);
        return AllDigits(part) ? "ISO-8859-" + part : std::string();
    }
    for (const char* prefix : {"ANSI ", "ANSI", "CP ", "OEM "})
    {
        // `min` keeps `substr` from throwing when the text is shorter than the prefix. "ANSI 1252"
        // leaves "1252" and gives "CP1252".
        const std::string rest = upper.substr(std::min(upper.size(), std::strlen(prefix)));
        if (upper.rfind(prefix, 0) == 0 && AllDigits(rest))
            return CodePageName(std::atoi(rest.c_str()));
    }
    if (AllDigits(upper) && upper.size() <= 5)
        return CodePageName(std::atoi(upper.c_str()));
    // Other text is handed on trimmed but in its own case; whether the converter knows such a name
    // shows when `HxDBFTextCodec` tries to open it.
    return text;
}

/// Runs the converter over the whole text; `replace` puts U+FFFD (or '?') for bytes it cannot take
/// and goes on, else the first such byte fails the conversion.
bool Convert(void* converter, const std::string& text, std::string& out, bool replace)
{
    auto* cd = static_cast<iconv_t>(converter);
    // Puts the converter back in its initial state, as an earlier call may have failed in the
    // middle of a text. The converter carries state, so one codec must not serve two threads at
    // once.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    out.clear();
    // `iconv` takes a pointer to non-const input, so it works on a copy.
    std::string input = text;
    char* in = input.data();
    std::size_t inLeft = input.size();
    char buffer[1024];
    while (inLeft > 0)
    {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        if (result != static_cast<std::size_t>(-1))
            continue;
        // `E2BIG` means that the buffer is full. Its content has already been appended, so the
        // loop goes on with the rest of the input; this is how text longer than 1024 bytes gets
        // through.
        if (errno == E2BIG)
            continue;
        if (!replace)
            return false;
        // These three bytes are U+FFFD in UTF-8, which suits the target because only `ToUtf8` asks
        // for replacement. One input byte is skipped, and the conversion starts afresh at the
        // next, so a single bad byte does not cost the rest of the text.
        out += "\xEF\xBF\xBD";
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    // A call without input writes whatever bytes a stateful encoding needs to return to its
    // initial state.
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
    return true;
}

std::shared_ptr<DBFInfo> Share(DBFHandle handle)
{
    // A shared pointer built from a null handle with a deleter would still run that deleter, so a
    // failed open gets a plain null pointer instead.
    if (handle == nullptr)
        return nullptr;
    return std::shared_ptr<DBFInfo>(handle, [](DBFHandle h) { DBFClose(h); });
}
} // namespace

// A missing, empty or unknown code page is read as Latin-1, in which every byte stands for a
// character.
std::string DBFTextEncoding(DBFHandle table)
{
    const char* codePage = table != nullptr ? DBFGetCodePage(table) : nullptr;
    std::string encoding = codePage != nullptr ? EncodingOfCodePage(codePage) : std::string();
    return encoding.empty() ? kLatin1 : encoding;
}

// Without a table the codec takes UTF-8, unlike `DBFTextEncoding`, which answers Latin-1 for a
// null table.
HxDBFTextCodec::HxDBFTextCodec(DBFHandle table)
    : HxDBFTextCodec(table != nullptr ? DBFTextEncoding(table) : std::string(kUtf8))
{
}

HxDBFTextCodec::HxDBFTextCodec(const std::string& encoding) : m_Encoding(encoding)
{
    // For UTF-8 both converters stay null, which the two conversion methods take as the sign to
    // pass text on unchanged.
    if (EncodingOfCodePage(m_Encoding) == kUtf8)
    {
        m_Encoding = kUtf8;
        return;
    }
    iconv_t to = iconv_open(kUtf8, m_Encoding.c_str());
    iconv_t from = iconv_open(m_Encoding.c_str(), kUtf8);
    // `iconv_open` reports failure with -1, not null. If just one direction opens, it is closed
    // again and both fall back to Latin-1, so that text is read and written in the same encoding.
    if (to == reinterpret_cast<iconv_t>(-1) || from == reinterpret_cast<iconv_t>(-1))
    {
        if (to != reinterpret_cast<iconv_t>(-1))
            iconv_close(to);
        if (from != reinterpret_cast<iconv_t>(-1))
            iconv_close(from);
        m_Encoding = kLatin1;
        to = iconv_open(kUtf8, kLatin1);
        from = iconv_open(kLatin1, kUtf8);
    }
    m_ToUtf8 = to;
    m_FromUtf8 = from;
}

HxDBFTextCodec::~HxDBFTextCodec()
{
    if (m_ToUtf8 != nullptr)
        iconv_close(static_cast<iconv_t>(m_ToUtf8));
    if (m_FromUtf8 != nullptr)
        iconv_close(static_cast<iconv_t>(m_FromUtf8));
}

// Bytes that cannot be converted are replaced, so that the rest of a damaged cell can still be
// read.
std::string HxDBFTextCodec::ToUtf8(const std::string& text) const
{
    if (m_ToUtf8 == nullptr)
        return text;
    std::string converted;
    Convert(m_ToUtf8, text, converted, true);
    return converted;
}

// Unlike `ToUtf8`, this refuses text that the table's encoding cannot hold rather than alter it.
// After false, `converted` may hold the part before the failure.
bool HxDBFTextCodec::FromUtf8(const std::string& text, std::string& converted) const
{
    if (m_FromUtf8 == nullptr)
    {
        converted = text;
        return true;
    }
    return Convert(m_FromUtf8, text, converted, false);
}

HxDBFFile::HxDBFFile() = default;

// `OnOpen` is not called here, as it is in `Open`; a failed open shows as a null handle.
HxDBFFile::HxDBFFile(const boost::filesystem::path& path, const char* access)
{
    OpenHandle(path, access);
}

HxDBFFile::HxDBFFile(const HxDBFFile& other) : m_Handle(other.m_Handle), m_Codec(other.m_Codec) {}

HxDBFFile& HxDBFFile::operator=(const HxDBFFile& other)
{
    // Objects that already share a handle are left alone. Otherwise `Close` comes first, so that
    // `OnClose` still sees the old table.
    if (this != &other && m_Handle != other.m_Handle)
    {
        Close();
        m_Handle = other.m_Handle;
        m_Codec = other.m_Codec;
    }
    return *this;
}

HxDBFFile::~HxDBFFile()
{
    Close();
}

void HxDBFFile::OpenHandle(const boost::filesystem::path& path, const char* access)
{
    // A table opened to read goes through buffered hooks: the library seeks before every record.
    if (LandweaveLib::port::IsShapeSetSpecial(path.string()))
        m_Handle = nullptr;
    else if (LandweaveLib::port::IsShapeReadAccess(access))
        m_Handle = Share(DBFOpenLL(path.string().c_str(), access, LandweaveLib::port::ShapeReadHooks()));
    else
        m_Handle = Share(DBFOpen(path.string().c_str(), access));
    // The codec belongs to the table held before, whose code page may differ.
    m_Codec.reset();
}

// If `OnOpen` returns false, the table stays open until `Close` or the next `Open`.
bool HxDBFFile::Open(const boost::filesystem::path& path, const char* access)
{
    Close();
    OpenHandle(path, access);
    return m_Handle != nullptr && OnOpen(path);
}

// A new table is marked as UTF-8, so its codec passes text through without conversion.
bool HxDBFFile::Create(const boost::filesystem::path& path)
{
    Close();
    m_Handle = Share(DBFCreateEx(path.string().c_str(), kUtf8));
    m_Codec.reset();
    return m_Handle != nullptr && OnCreate(path);
}

// `OnClose` runs while the handle is still set, and not at all without a table. Resetting the
// handle closes the file unless a copy still holds it.
void HxDBFFile::Close()
{
    if (m_Handle == nullptr)
        return;
    OnClose();
    m_Handle.reset();
    m_Codec.reset();
}

// Built at the first use, so a table that is read for its numbers alone opens no converters.
const HxDBFTextCodec& HxDBFFile::Codec() const
{
    if (m_Codec == nullptr)
        m_Codec = std::make_shared<HxDBFTextCodec>(m_Handle.get());
    return *m_Codec;
}

// -1 stands for no open table, for a name that the table's encoding cannot express and for a name
// not found.
int HxDBFFile::GetFieldIndex(const std::string& name) const
{
    if (m_Handle == nullptr)
        return -1;
    std::string converted;
    if (!Codec().FromUtf8(name, converted))
        return -1;
    return DBFGetFieldIndex(m_Handle.get(), converted.c_str());
}

std::vector<std::string> HxDBFFile::GetFieldNames() const
{
    std::vector<std::string> names;
    const int count = GetFieldCount();
    for (int field = 0; field < count; ++field)
    {
        // One byte more than the longest name leaves room for the terminating zero.
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        DBFGetFieldInfo(m_Handle.get(), field, name, nullptr, nullptr);
        names.push_back(Codec().ToUtf8(name));
    }
    return names;
}

int HxDBFFile::GetFieldCount() const
{
    return DBFGetFieldCount(m_Handle.get());
}

int HxDBFFile::GetRecordCount() const
{
    return DBFGetRecordCount(m_Handle.get());
}

// `name` receives the bytes as the table stores them, not UTF-8; `GetFieldNames` gives converted
// names.
DBFFieldType HxDBFFile::GetFieldInfo(int field, char* name, int* width, int* decimals) const
{
    return DBFGetFieldInfo(m_Handle.get(), field, name, width, decimals);
}

int HxDBFFile::AddField(const char* name, DBFFieldType type, int width, int decimals)
{
    std::string converted;
    if (name == nullptr || !Codec().FromUtf8(name, converted))
        return -1;
    return DBFAddField(m_Handle.get(), converted.c_str(), type, width, decimals);
}

// shapelib formats and parses cells with the C library's printf and atof, which follow the thread's
// numeric locale: the cells are read and written in the "C" locale.

bool HxDBFFile::IsAttributeNull(int record, int field) const
{
    return DBFIsAttributeNULL(m_Handle.get(), record, field) != 0;
}

double HxDBFFile::ReadDoubleAttribute(int record, int field) const
{
    // Under a locale with a decimal comma, "1.5" would otherwise be read as 1.
    const HxCLocaleScope scope;
    return DBFReadDoubleAttribute(m_Handle.get(), record, field);
}

int HxDBFFile::ReadIntegerAttribute(int record, int field) const
{
    const HxCLocaleScope scope;
    return DBFReadIntegerAttribute(m_Handle.get(), record, field);
}

// The pointer leads into `m_Text`, so it holds until the next call of this method on the same
// object. The caller must copy text it wants to keep.
const char* HxDBFFile::ReadStringAttribute(int record, int field) const
{
    const char* text = DBFReadStringAttribute(m_Handle.get(), record, field);
    if (text == nullptr)
        return nullptr;
    m_Text = Codec().ToUtf8(text);
    return m_Text.c_str();
}

bool HxDBFFile::WriteDoubleAttribute(int record, int field, double value)
{
    const HxCLocaleScope scope;
    return DBFWriteDoubleAttribute(m_Handle.get(), record, field, value) != 0;
}

bool HxDBFFile::WriteIntegerAttribute(int record, int field, int value)
{
    const HxCLocaleScope scope;
    return DBFWriteIntegerAttribute(m_Handle.get(), record, field, value) != 0;
}

// Null, or text that the table's encoding cannot hold, is refused before the cell is touched.
bool HxDBFFile::WriteStringAttribute(int record, int field, const char* value)
{
    std::string converted;
    if (value == nullptr || !Codec().FromUtf8(value, converted))
        return false;
    return DBFWriteStringAttribute(m_Handle.get(), record, field, converted.c_str()) != 0;
}

bool HxDBFFile::WriteNullAttribute(int record, int field)
{
    return DBFWriteNULLAttribute(m_Handle.get(), record, field) != 0;
}

bool HxDBFFile::OnOpen(const boost::filesystem::path&)
{
    return true;
}

bool HxDBFFile::OnCreate(const boost::filesystem::path&)
{
    return true;
}

void HxDBFFile::OnClose() {}

} // namespace LandweaveLib::IO

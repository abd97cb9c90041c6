/*
 * Builds, edits and reads back a dialog template: a header with menu, class, caption and optional
 * font, followed by a list of controls. The variable fields are held as byte blocks already in the
 * layout of the template in memory, either a number or a zero-terminated UTF-16 text, so writing a
 * template copies them unchanged. The length methods, the memory writer and the memory reader have
 * to agree on fields, order and 4-byte alignment; a change to one needs the same change in the
 * others. Serialize stores the state field by field in an archive instead, and its storing and
 * loading branches must match each other in the same way.
 */
#include "LandweaveMFCUISDK/CDlgTempl.h"

#include "LandweaveLib/HxStringUtil.h"
#include "LandweaveMFCUISDK/HxArchive.h"

#include <cstring>
#include <limits>
#include <stdexcept>

using LandweaveMFCUISDK::HxArchive;

namespace
{
using Block = std::vector<std::uint8_t>;

// The fixed part has the same size in both places: 8 bytes of styles and 8 of position and size,
// plus 2 for the item count in the template header or for the id in an item.
constexpr std::size_t HeaderBytes = 18;
constexpr std::uint16_t FirstClassNumber = 0x80;
constexpr std::uint16_t LastClassNumber = 0x85;

std::size_t Aligned(std::size_t length)
{
    // Rounds up to the next multiple of 4: 21 becomes 24, and 24 stays 24.
    return (length + 3) & ~static_cast<std::size_t>(3);
}

Block NoneBlock()
{
    // A single zero unit marks an absent field. An empty text gives the same two bytes, so the two
    // cannot be told apart afterwards.
    return Block{0, 0};
}

Block NumberBlock(std::uint16_t number)
{
    // The marker 0xFFFF comes first, then the number with its low byte first: 0x0082 becomes FF FF
    // 82 00.
    return Block{0xFF, 0xFF, static_cast<std::uint8_t>(number & 0xFF),
                 static_cast<std::uint8_t>(number >> 8)};
}

Block TextBlock(const char16_t* text)
{
    if (text == nullptr)
        return NoneBlock();
    // Each UTF-16 unit goes in low byte first and the terminator is part of the block: "OK"
    // becomes 4F 00 4B 00 00 00.
    Block block;
    for (const char16_t* c = text; *c != 0; ++c)
    {
        block.push_back(static_cast<std::uint8_t>(*c & 0xFF));
        block.push_back(static_cast<std::uint8_t>(*c >> 8));
    }
    block.push_back(0);
    block.push_back(0);
    return block;
}

Block NarrowTextBlock(const char* text)
{
    if (text == nullptr)
        return NoneBlock();
    // Narrow text is taken as UTF-8, whatever the code page of the user may be.
    const std::u16string wide = ConvertUtf8ToUtf16(text);
    return TextBlock(wide.c_str());
}

bool IsNumberBlock(const Block& block)
{
    return block.size() == 4 && block[0] == 0xFF && block[1] == 0xFF;
}

std::uint16_t BlockNumber(const Block& block)
{
    // A text or an absent field answers 0, the same as a stored number 0.
    return IsNumberBlock(block) ? static_cast<std::uint16_t>(block[2] | (block[3] << 8)) : 0;
}

std::u16string BlockText(const Block& block)
{
    std::u16string text;
    if (IsNumberBlock(block))
        return text;
    // Stops at the terminator or at the last complete pair of bytes, so a block without a
    // terminator or with an odd byte at its end is still read within its bounds.
    for (std::size_t i = 0; i + 1 < block.size(); i += 2)
    {
        const auto c = static_cast<char16_t>(block[i] | (block[i + 1] << 8));
        if (c == 0)
            break;
        text.push_back(c);
    }
    return text;
}

/// Writes little-endian values at offsets of a block of memory.
struct MemoryWriter
{
    std::uint8_t* base;
    // The offset from the start of the template. The writer does not know the capacity, so its
    // user must have provided enough memory beforehand.
    std::size_t at = 0;

    void Put(const void* data, std::size_t size)
    {
        // An empty vector may hand out a null pointer, which memcpy must not be given even for a
        // size of 0.
        if (size > 0)
            std::memcpy(base + at, data, size);
        at += size;
    }
    void Put16(std::uint16_t value)
    {
        // Splitting by shifts fixes the byte order of the result, whatever the order of the
        // machine.
        const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value),
                                       static_cast<std::uint8_t>(value >> 8)};
        Put(bytes, 2);
    }
    void Put32(std::uint32_t value)
    {
        Put16(static_cast<std::uint16_t>(value));
        Put16(static_cast<std::uint16_t>(value >> 16));
    }
    void Put(const Block& block) { Put(block.data(), block.size()); }
};

/// Reads little-endian values from bytes of a known size; any read past the end fails from then on.
struct MemoryReader
{
    const std::uint8_t* base;
    std::size_t size;
    std::size_t at = 0;
    bool ok = true;

    // The subtraction relies on `at` not exceeding `size` while `ok` holds. Comparing with what
    // remains, rather than adding to `at`, keeps a large count from overflowing.
    bool Has(std::size_t count) const { return ok && count <= size - at; }
    std::uint16_t Get16()
    {
        if (!Has(2))
        {
            ok = false;
            return 0;
        }
        const auto value = static_cast<std::uint16_t>(base[at] | (base[at + 1] << 8));
        at += 2;
        return value;
    }
    std::uint32_t Get32()
    {
        // The low half is read in a statement of its own, because the operands of | have no fixed
        // order of evaluation and each read moves the offset.
        const std::uint32_t low = Get16();
        return low | (static_cast<std::uint32_t>(Get16()) << 16);
    }
    /// A number (0xFFFF and the number) or a zero-terminated text, with its terminator.
    Block GetBlock()
    {
        const std::size_t start = at;
        const std::uint16_t first = Get16();
        // The number after the marker may itself be 0 and is read without looking for a
        // terminator. A text is read up to its zero unit; a first unit of 0 is already the whole
        // block. If the bytes run out, `ok` ends the loop and an empty block is returned.
        if (ok && first == 0xFFFF)
            Get16();
        else
            for (std::uint16_t c = first; ok && c != 0;)
                c = Get16();
        return ok ? Block(base + start, base + at) : Block();
    }
    void Align()
    {
        // Padding that would reach past the end is a failure. This is called before an item only,
        // so the padding behind the last item may be missing.
        const std::size_t aligned = Aligned(at);
        if (aligned > size)
            ok = false;
        at = aligned;
    }
};

void StoreItemHeader(HxArchive& archive, const CDlgTempl::CDlgItemTempl& item)
{
    // The order and the widths of these values must match the reads at the start of the item loop
    // in Serialize.
    archive.Write(item.m_Style);
    archive.Write(item.m_ExtendedStyle);
    archive.Write(item.m_X);
    archive.Write(item.m_Y);
    archive.Write(item.m_Width);
    archive.Write(item.m_Height);
    archive.Write(item.m_Id);
}
} // namespace

bool CDlgTempl::CDlgItemTempl::SetClass(std::uint16_t classNumber)
{
    // Both bounds are included. A refused number leaves the class as it was, and through MakeItem
    // it makes AddControl return 0.
    if (classNumber < FirstClassNumber || classNumber > LastClassNumber)
        return false;
    m_Class = NumberBlock(classNumber);
    return true;
}

bool CDlgTempl::CDlgItemTempl::SetClass(const char16_t* className)
{
    m_Class = TextBlock(className);
    return true;
}

bool CDlgTempl::CDlgItemTempl::SetTitle(std::uint16_t titleNumber)
{
    m_Title = NumberBlock(titleNumber);
    return true;
}

bool CDlgTempl::CDlgItemTempl::SetTitle(const char16_t* title)
{
    m_Title = TextBlock(title);
    return true;
}

void CDlgTempl::CDlgItemTempl::SetCreationData(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // The bytes are copied, so the caller may release its own afterwards. Null data gives empty
    // creation data whatever size was passed.
    m_CreationData.assign(bytes, bytes + (bytes != nullptr ? size : 0));
}

std::uint16_t CDlgTempl::CDlgItemTempl::GetClassNumber() const
{
    return BlockNumber(m_Class);
}

std::u16string CDlgTempl::CDlgItemTempl::GetClassName() const
{
    return BlockText(m_Class);
}

std::uint16_t CDlgTempl::CDlgItemTempl::GetTitleNumber() const
{
    return BlockNumber(m_Title);
}

std::u16string CDlgTempl::CDlgItemTempl::GetTitle() const
{
    return BlockText(m_Title);
}

std::size_t CDlgTempl::CDlgItemTempl::GetLength() const
{
    // The 2 is the size word in front of the creation data. A numbered class (4 bytes), the title
    // "OK" (6) and no data give 18 + 4 + 6 + 2 = 30, rounded up to 32.
    return Aligned(HeaderBytes + m_Class.size() + m_Title.size() + 2 + m_CreationData.size());
}

// Menu, class and caption occupy at least one zero unit in the layout, so they start as that unit;
// empty vectors would leave the fields out and shift what follows. The font name may start empty
// because it is written only when the style has the font bit.
CDlgTempl::CDlgTempl() : m_Menu(NoneBlock()), m_Class(NoneBlock()), m_Caption(NoneBlock()) {}

CDlgTempl::~CDlgTempl() = default;

int CDlgTempl::SetDlgTemplate(std::uint32_t style, std::uint32_t extendedStyle, std::int16_t x,
                              std::int16_t y, std::int16_t width, std::int16_t height)
{
    // The font bit follows the font held: a bit without a font, or a font without the bit, would lay
    // out bytes that read back as another template.
    m_Style = m_FontName.empty() ? style & ~DS_SETFONT : style | DS_SETFONT;
    m_ExtendedStyle = extendedStyle;
    m_X = x;
    m_Y = y;
    m_Width = width;
    m_Height = height;
    return 1;
}

void CDlgTempl::SetMenuID(std::uint16_t id)
{
    // An id of 0 removes the menu, in line with GetMenuID, which answers 0 when there is no
    // numbered menu.
    m_Menu = id == 0 ? NoneBlock() : NumberBlock(id);
}

void CDlgTempl::SetMenuNameA(const char* name)
{
    m_Menu = NarrowTextBlock(name);
}

void CDlgTempl::SetMenuNameW(const char16_t* name)
{
    m_Menu = TextBlock(name);
}

void CDlgTempl::SetClassAtom(std::uint16_t atom)
{
    m_Class = NumberBlock(atom);
}

void CDlgTempl::SetClassNameA(const char* name)
{
    m_Class = NarrowTextBlock(name);
}

void CDlgTempl::SetClassNameW(const char16_t* name)
{
    m_Class = TextBlock(name);
}

void CDlgTempl::SetCaptionA(const char* caption)
{
    m_Caption = NarrowTextBlock(caption);
}

void CDlgTempl::SetCaptionW(const char16_t* caption)
{
    m_Caption = TextBlock(caption);
}

void CDlgTempl::SetFontInfoA(std::uint16_t pointSize, const char* faceName)
{
    // Null is passed on as null, which removes the font; it must not reach the conversion below,
    // which needs a text.
    if (faceName == nullptr)
    {
        SetFontInfoW(pointSize, nullptr);
        return;
    }
    const std::u16string wide = ConvertUtf8ToUtf16(faceName);
    SetFontInfoW(pointSize, wide.c_str());
}

void CDlgTempl::SetFontInfoW(std::uint16_t pointSize, const char16_t* faceName)
{
    // The font is removed first, so a null or empty face name leaves the template without one.
    // Name, point size and style bit change together, because the length and the writer go by the
    // bit alone.
    m_Style &= ~DS_SETFONT;
    m_FontName.clear();
    m_PointSize = 0;
    if (faceName == nullptr || *faceName == 0)
        return;
    m_FontName = TextBlock(faceName);
    m_PointSize = pointSize;
    m_Style |= DS_SETFONT;
}

namespace
{
// The class and the title may each be a number or a text. The template covers the four
// combinations, and overload resolution picks the matching SetClass and SetTitle.
template <class Class, class Title>
std::unique_ptr<CDlgTempl::CDlgItemTempl>
MakeItem(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height, std::uint16_t id,
         std::uint32_t style, Class itemClass, Title title, std::uint16_t creationDataSize,
         const void* creationData, std::uint32_t extendedStyle)
{
    auto item = std::make_unique<CDlgTempl::CDlgItemTempl>();
    item->m_Style = style;
    item->m_ExtendedStyle = extendedStyle;
    item->m_X = x;
    item->m_Y = y;
    item->m_Width = width;
    item->m_Height = height;
    item->m_Id = id;
    // A null result stands for a refused class; AppendItem turns it into the return value 0.
    if (!item->SetClass(itemClass) || !item->SetTitle(title))
        return nullptr;
    item->SetCreationData(creationData, creationDataSize);
    return item;
}
} // namespace

int CDlgTempl::AppendItem(std::unique_ptr<CDlgItemTempl> item)
{
    // The layout counts its items in 16 bits, so 65535 is the most a template takes. A refused
    // item is destroyed here, since the parameter owns it.
    if (!item || m_Items.size() >= std::numeric_limits<std::uint16_t>::max())
        return 0;
    m_Items.push_back(std::move(item));
    ++m_ItemCount;
    return 1;
}

int CDlgTempl::AddControl(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height,
                          std::uint16_t id, std::uint32_t style, std::uint16_t itemClass, std::uint16_t title,
                          std::uint16_t creationDataSize, const void* creationData,
                          std::uint32_t extendedStyle)
{
    return AppendItem(MakeItem(x, y, width, height, id, style, itemClass, title, creationDataSize,
                               creationData, extendedStyle));
}

int CDlgTempl::AddControl(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height,
                          std::uint16_t id, std::uint32_t style, std::uint16_t itemClass,
                          const char16_t* title, std::uint16_t creationDataSize, const void* creationData,
                          std::uint32_t extendedStyle)
{
    return AppendItem(MakeItem(x, y, width, height, id, style, itemClass, title, creationDataSize,
                               creationData, extendedStyle));
}

int CDlgTempl::AddControl(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height,
                          std::uint16_t id, std::uint32_t style, const char16_t* itemClass,
                          const char16_t* title, std::uint16_t creationDataSize, const void* creationData,
                          std::uint32_t extendedStyle)
{
    return AppendItem(MakeItem(x, y, width, height, id, style, itemClass, title, creationDataSize,
                               creationData, extendedStyle));
}

int CDlgTempl::AddControl(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height,
                          std::uint16_t id, std::uint32_t style, const char16_t* itemClass,
                          std::uint16_t title, std::uint16_t creationDataSize, const void* creationData,
                          std::uint32_t extendedStyle)
{
    return AppendItem(MakeItem(x, y, width, height, id, style, itemClass, title, creationDataSize,
                               creationData, extendedStyle));
}

int CDlgTempl::RemoveControl(int value, bool byPosition, bool deleteItem,
                             std::unique_ptr<CDlgItemTempl>* item)
{
    // An unknown id comes back as -1 and fails the range check below. In that case `*item` is left
    // untouched.
    const int position = byPosition ? value : FindControlByID(value);
    if (position < 0 || position >= static_cast<int>(m_Items.size()))
        return 0;
    std::unique_ptr<CDlgItemTempl> removed = std::move(m_Items[position]);
    m_Items.erase(m_Items.begin() + position);
    --m_ItemCount;
    // The control is handed over only when it is not to be deleted and there is somewhere to put
    // it. In the other cases it is destroyed on return, and an `item` that was passed is emptied.
    if (!deleteItem && item != nullptr)
        *item = std::move(removed);
    else if (item != nullptr)
        item->reset();
    return 1;
}

int CDlgTempl::MoveControl(int value, bool byPosition, int newPosition)
{
    std::unique_ptr<CDlgItemTempl> item;
    if (RemoveControl(value, byPosition, false, &item) == 0)
        return 0;
    // The position counts in the list without the moved control: in A, B, C, moving A to 1 gives
    // B, A, C. A negative position means the front, and one past the end means the end.
    const std::size_t at =
        newPosition < 0 ? 0 : std::min(static_cast<std::size_t>(newPosition), m_Items.size());
    m_Items.insert(m_Items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
    // Makes up for the decrement in RemoveControl. No limit check is needed, as the list only
    // regains its former size.
    ++m_ItemCount;
    return 1;
}

int CDlgTempl::FindControlByID(int id) const
{
    // Control ids are compared as 16 bits, so without this test -1 would match a control with the
    // id 0xFFFF. Such a control can be found with 65535. Among equal ids the first in the list
    // wins.
    if (id == -1)
        return -1;
    for (std::size_t i = 0; i < m_Items.size(); ++i)
        if (m_Items[i]->m_Id == static_cast<std::uint16_t>(id))
            return static_cast<int>(i);
    return -1;
}

CDlgTempl::CDlgItemTempl* CDlgTempl::FindControl(int value, bool byPosition) const
{
    // An unknown id becomes position -1, so the lookup throws instead of returning null.
    return FindControlByPosition(byPosition ? value : FindControlByID(value));
}

CDlgTempl::CDlgItemTempl* CDlgTempl::FindControlByPosition(int position) const
{
    if (position < 0 || position >= static_cast<int>(m_Items.size()))
        throw std::invalid_argument("The dialog template has no control at position " +
                                    std::to_string(position) + ".");
    // The template keeps ownership. The pointer stays good while controls are added or moved, but
    // ends with the removal of its control or a ResetAll.
    return m_Items[static_cast<std::size_t>(position)].get();
}

std::size_t CDlgTempl::GetHeaderLength() const
{
    std::size_t length = HeaderBytes + m_Menu.size() + m_Class.size() + m_Caption.size();
    // The point size takes 2 bytes in front of the face name. Without a font, menu, class or
    // caption the header is 18 + 2 + 2 + 2 = 24 bytes.
    if ((m_Style & DS_SETFONT) != 0)
        length += 2 + m_FontName.size();
    return Aligned(length);
}

std::size_t CDlgTempl::GetLength() const
{
    std::size_t length = GetHeaderLength();
    for (const auto& item : m_Items)
        length += item->GetLength();
    // The sum works because the header and each item are already rounded to 4, so each item starts
    // where the one before it ends.
    return length;
}

int CDlgTempl::CreateTemplateInMemory(void* address) const
{
    if (address == nullptr)
        return 0;
    // This overload takes the size of the memory on trust: there must be at least GetLength()
    // bytes at `address`.
    MemoryWriter out{static_cast<std::uint8_t*>(address)};
    out.Put32(m_Style);
    out.Put32(m_ExtendedStyle);
    out.Put16(static_cast<std::uint16_t>(m_Items.size()));
    out.Put16(static_cast<std::uint16_t>(m_X));
    out.Put16(static_cast<std::uint16_t>(m_Y));
    out.Put16(static_cast<std::uint16_t>(m_Width));
    out.Put16(static_cast<std::uint16_t>(m_Height));
    out.Put(m_Menu);
    out.Put(m_Class);
    out.Put(m_Caption);
    // The reader decides by the same style bit whether a font follows, so the two fields must
    // appear exactly when the bit is set.
    if ((m_Style & DS_SETFONT) != 0)
    {
        out.Put16(m_PointSize);
        out.Put(m_FontName);
    }
    for (const auto& item : m_Items)
    {
        // Items start at multiples of 4 counted from the start of the template. The skipped bytes
        // are not written and keep what the memory held before.
        out.at = Aligned(out.at);
        out.Put32(item->m_Style);
        out.Put32(item->m_ExtendedStyle);
        out.Put16(static_cast<std::uint16_t>(item->m_X));
        out.Put16(static_cast<std::uint16_t>(item->m_Y));
        out.Put16(static_cast<std::uint16_t>(item->m_Width));
        out.Put16(static_cast<std::uint16_t>(item->m_Height));
        out.Put16(item->m_Id);
        out.Put(item->m_Class);
        out.Put(item->m_Title);
        out.Put16(static_cast<std::uint16_t>(item->m_CreationData.size()));
        out.Put(item->m_CreationData);
    }
    return 1;
}

int CDlgTempl::CreateTemplateInMemory(void* address, std::size_t capacity) const
{
    if (capacity < GetLength())
        return 0;
    return CreateTemplateInMemory(address);
}

const void* CDlgTempl::LockTemplate()
{
    // A second lock without an unlock gets null, because rebuilding the bytes would invalidate the
    // pointer already given out.
    if (m_Locked)
        return nullptr;
    // The zero fill also sets the padding, which the writer skips. The bytes are a snapshot: later
    // changes to the template show only after an unlock and a new lock.
    m_Built.assign(GetLength(), 0);
    if (CreateTemplateInMemory(m_Built.data(), m_Built.size()) == 0)
        return nullptr;
    m_Locked = true;
    return m_Built.data();
}

void CDlgTempl::UnlockTemplate()
{
    // Ends the pointer that LockTemplate returned. Calling this without a lock does no harm, as
    // there is nothing to release.
    m_Built.clear();
    m_Built.shrink_to_fit();
    m_Locked = false;
}

int CDlgTempl::CreateTemplateFromMemory(const void* address, std::size_t size)
{
    if (address == nullptr)
        return 0;
    MemoryReader in{static_cast<const std::uint8_t*>(address), size};
    // The reads are not checked one by one. After the first failure the reader returns zeros and
    // empty blocks, and the test after the loop catches it.
    m_Style = in.Get32();
    m_ExtendedStyle = in.Get32();
    const std::uint16_t count = in.Get16();
    m_X = static_cast<std::int16_t>(in.Get16());
    m_Y = static_cast<std::int16_t>(in.Get16());
    m_Width = static_cast<std::int16_t>(in.Get16());
    m_Height = static_cast<std::int16_t>(in.Get16());
    m_Menu = in.GetBlock();
    m_Class = in.GetBlock();
    m_Caption = in.GetBlock();
    m_PointSize = 0;
    m_FontName.clear();
    if ((m_Style & DS_SETFONT) != 0)
    {
        m_PointSize = in.Get16();
        m_FontName = in.GetBlock();
    }
    for (std::uint16_t i = 0; i < count && in.ok; ++i)
    {
        in.Align();
        auto item = std::make_unique<CDlgItemTempl>();
        item->m_Style = in.Get32();
        item->m_ExtendedStyle = in.Get32();
        item->m_X = static_cast<std::int16_t>(in.Get16());
        item->m_Y = static_cast<std::int16_t>(in.Get16());
        item->m_Width = static_cast<std::int16_t>(in.Get16());
        item->m_Height = static_cast<std::int16_t>(in.Get16());
        item->m_Id = in.Get16();
        item->m_Class = in.GetBlock();
        item->m_Title = in.GetBlock();
        const std::uint16_t dataSize = in.Get16();
        // The size comes from the input, so it is compared with the bytes left before any are
        // copied. Has only answers, so the failure must be recorded here.
        if (!in.Has(dataSize))
            in.ok = false;
        if (!in.ok)
            break;
        item->SetCreationData(in.base + in.at, dataSize);
        // The creation data was copied directly from memory, so the offset has to be moved past it
        // by hand.
        in.at += dataSize;
        m_Items.push_back(std::move(item));
    }
    if (!in.ok || m_Items.size() > std::numeric_limits<std::uint16_t>::max())
    {
        // A failed read leaves no controls, texts or font behind, also none that the template held
        // before the call.
        ResetAll();
        return 0;
    }
    m_ItemCount = static_cast<std::uint16_t>(m_Items.size());
    return 1;
}

int CDlgTempl::CreateTemplateFromMemory(const void* address)
{
    // With no size known, the reader gets one so large that its end check does not take effect;
    // the caller must pass a complete template.
    return CreateTemplateFromMemory(address, std::numeric_limits<std::size_t>::max() / 2);
}

int CDlgTempl::FromResource(const char*)
{
    return 0;
}

int CDlgTempl::FromResource(unsigned)
{
    return 0;
}

void CDlgTempl::ResetAll(bool)
{
    // This also ends a lock, so a pointer from LockTemplate is no longer valid after a reset.
    UnlockTemplate();
    m_Items.clear();
    m_ItemCount = 0;
    m_Menu = NoneBlock();
    m_Class = NoneBlock();
    m_Caption = NoneBlock();
    m_FontName.clear();
    m_PointSize = 0;
    // The font bit goes with the font. The other style bits, the extended style, the position and
    // the size stay as they are.
    m_Style &= ~DS_SETFONT;
}

std::u16string CDlgTempl::GetCaption() const
{
    return BlockText(m_Caption);
}

std::u16string CDlgTempl::GetClassName() const
{
    return BlockText(m_Class);
}

std::uint16_t CDlgTempl::GetMenuID() const
{
    return BlockNumber(m_Menu);
}

std::uint16_t CDlgTempl::GetFontInfo(std::u16string& faceName) const
{
    faceName = BlockText(m_FontName);
    // 0 means that no font is set, and the face name is then empty.
    return (m_Style & DS_SETFONT) != 0 ? m_PointSize : 0;
}

void CDlgTempl::Serialize(HxArchive& archive)
{
    if (archive.IsStoring())
    {
        archive.Write(m_Style);
        archive.Write(m_ExtendedStyle);
        archive.Write(static_cast<std::uint16_t>(m_Items.size()));
        archive.Write(m_X);
        archive.Write(m_Y);
        archive.Write(m_Width);
        archive.Write(m_Height);
        archive.WriteBlock(m_Menu);
        archive.WriteBlock(m_Class);
        archive.WriteBlock(m_Caption);
        if ((m_Style & DS_SETFONT) != 0)
        {
            archive.Write(m_PointSize);
            archive.WriteBlock(m_FontName);
        }
        // The count is stored a second time, in 32 bits, directly before the items; loading goes
        // by this one and skips the 16-bit count above.
        archive.Write(static_cast<std::uint32_t>(m_Items.size()));
        for (const auto& item : m_Items)
        {
            StoreItemHeader(archive, *item);
            archive.WriteBlock(item->m_Class);
            archive.WriteBlock(item->m_Title);
            archive.WriteBlock(item->m_CreationData);
        }
        return;
    }

    // Loading replaces the whole template, so old controls must be gone before the new ones are
    // appended.
    ResetAll();
    try
    {
        m_Style = archive.ReadUInt32();
        m_ExtendedStyle = archive.ReadUInt32();
        archive.ReadUInt16(); // the item count follows from the items read
        m_X = archive.ReadInt16();
        m_Y = archive.ReadInt16();
        m_Width = archive.ReadInt16();
        m_Height = archive.ReadInt16();
        m_Menu = archive.ReadBlock();
        m_Class = archive.ReadBlock();
        m_Caption = archive.ReadBlock();
        // The style read above decides whether the font fields are in the archive, so it has to be
        // restored before this point.
        if ((m_Style & DS_SETFONT) != 0)
        {
            m_PointSize = archive.ReadUInt16();
            m_FontName = archive.ReadBlock();
        }
        const std::uint32_t count = archive.ReadUInt32();
        // Checked before the loop, so an excessive count creates no items and the later cast to 16
        // bits loses nothing.
        if (count > std::numeric_limits<std::uint16_t>::max())
            throw LandweaveMFCUISDK::HxArchiveException("The dialog template holds too many controls.");
        for (std::uint32_t i = 0; i < count; ++i)
        {
            auto item = std::make_unique<CDlgItemTempl>();
            item->m_Style = archive.ReadUInt32();
            item->m_ExtendedStyle = archive.ReadUInt32();
            item->m_X = archive.ReadInt16();
            item->m_Y = archive.ReadInt16();
            item->m_Width = archive.ReadInt16();
            item->m_Height = archive.ReadInt16();
            item->m_Id = archive.ReadUInt16();
            item->m_Class = archive.ReadBlock();
            item->m_Title = archive.ReadBlock();
            item->m_CreationData = archive.ReadBlock();
            m_Items.push_back(std::move(item));
        }
        m_ItemCount = static_cast<std::uint16_t>(m_Items.size());
    }
    catch (...)
    {
        // An archive that ends early or fails midway must not leave half a template; the caller
        // still gets the exception.
        ResetAll();
        throw;
    }
}

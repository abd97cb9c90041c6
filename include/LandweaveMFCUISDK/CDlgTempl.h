#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace LandweaveMFCUISDK
{
class HxArchive;
}

/// A dialog template held in memory: a header (style, extended style, position and size in dialog
/// units, menu, window class, caption and optional font) and a list of control items. It lays itself
/// out byte for byte in the standard (not extended) dialog-template form, little-endian with UTF-16
/// texts, reads such bytes back, and stores itself in an `HxArchive`. A menu, class or title given
/// by number is held as 0xFFFF and the 16-bit number; one given by name as zero-terminated UTF-16;
/// an absent one as a single zero character. `HxBuildWindowFromTemplate` turns a template into
/// windows. Not thread-safe; one owner at a time.
class CDlgTempl
{
public:
    /// Style bits that the template's layout depends on.
    static constexpr std::uint32_t DS_SETFONT = 0x40;

    /// One control of a template. Owns its blocks.
    class CDlgItemTempl
    {
    public:
        std::uint32_t m_Style = 0;
        std::uint32_t m_ExtendedStyle = 0;
        std::int16_t m_X = 0;
        std::int16_t m_Y = 0;
        std::int16_t m_Width = 0;
        std::int16_t m_Height = 0;
        std::uint16_t m_Id = 0;

        /// The class as a number of the predefined classes 0x80 (button) to 0x85 (combo box); any
        /// other number answers false and changes nothing.
        bool SetClass(std::uint16_t classNumber);
        /// The class by name; null stores the single zero character.
        bool SetClass(const char16_t* className);
        bool SetTitle(std::uint16_t titleNumber);
        bool SetTitle(const char16_t* title);
        void SetCreationData(const void* data, std::size_t size);

        const std::vector<std::uint8_t>& GetClassBlock() const { return m_Class; }
        const std::vector<std::uint8_t>& GetTitleBlock() const { return m_Title; }
        const std::vector<std::uint8_t>& GetCreationData() const { return m_CreationData; }

        /// The predefined class number; 0 when the class is given by name.
        std::uint16_t GetClassNumber() const;
        /// The class name; empty when the class is given by number.
        std::u16string GetClassName() const;
        /// The title number; 0 when the title is a text.
        std::uint16_t GetTitleNumber() const;
        /// The title text; empty when the title is a number.
        std::u16string GetTitle() const;

        /// The item's bytes, 4-byte aligned.
        std::size_t GetLength() const;

    private:
        friend class CDlgTempl;
        std::vector<std::uint8_t> m_Class;
        std::vector<std::uint8_t> m_Title;
        std::vector<std::uint8_t> m_CreationData;
    };

    CDlgTempl();
    ~CDlgTempl();
    CDlgTempl(const CDlgTempl&) = delete;
    CDlgTempl& operator=(const CDlgTempl&) = delete;

    /// Sets the header; the item count stays, and `DS_SETFONT` stays as the font held says (see
    /// `SetFontInfoA`). Answers 1.
    int SetDlgTemplate(std::uint32_t style, std::uint32_t extendedStyle, std::int16_t x, std::int16_t y,
                       std::int16_t width, std::int16_t height);

    /// Menu number 0 stores none.
    void SetMenuID(std::uint16_t id);
    void SetMenuNameA(const char* name);
    void SetMenuNameW(const char16_t* name);
    void SetClassAtom(std::uint16_t atom);
    void SetClassNameA(const char* name);
    void SetClassNameW(const char16_t* name);
    void SetCaptionA(const char* caption);
    void SetCaptionW(const char16_t* caption);
    /// Drops any previous font; with a face name, keeps it and the point size and sets `DS_SETFONT`;
    /// without one (null or empty) the template has no font. Narrow texts are UTF-8.
    void SetFontInfoA(std::uint16_t pointSize, const char* faceName);
    void SetFontInfoW(std::uint16_t pointSize, const char16_t* faceName);

    /// Appends a control: class by predefined number (0x80 to 0x85) or by name, title by text or by
    /// number, `creationDataSize` bytes of creation data copied. Answers 1, or 0 when the class or
    /// title cannot be set (nothing is added then).
    int AddControl(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height, std::uint16_t id,
                   std::uint32_t style, std::uint16_t classNumber, std::uint16_t titleNumber,
                   std::uint16_t creationDataSize = 0, const void* creationData = nullptr,
                   std::uint32_t extendedStyle = 0);
    int AddControl(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height, std::uint16_t id,
                   std::uint32_t style, std::uint16_t classNumber, const char16_t* title,
                   std::uint16_t creationDataSize = 0, const void* creationData = nullptr,
                   std::uint32_t extendedStyle = 0);
    int AddControl(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height, std::uint16_t id,
                   std::uint32_t style, const char16_t* className, const char16_t* title,
                   std::uint16_t creationDataSize = 0, const void* creationData = nullptr,
                   std::uint32_t extendedStyle = 0);
    int AddControl(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height, std::uint16_t id,
                   std::uint32_t style, const char16_t* className, std::uint16_t titleNumber,
                   std::uint16_t creationDataSize = 0, const void* creationData = nullptr,
                   std::uint32_t extendedStyle = 0);

    /// Takes out the item at position `value` (from 0) or with id `value`; 0 when there is none.
    /// Unless `deleteItem`, the item goes to `item` (when given).
    int RemoveControl(int value, bool byPosition, bool deleteItem = true,
                      std::unique_ptr<CDlgItemTempl>* item = nullptr);
    /// Moves the item found as `RemoveControl` finds it before the item that then stands at
    /// `newPosition`, or to the end when that is past the end. 0 when there is none.
    int MoveControl(int value, bool byPosition, int newPosition);
    /// The position (from 0) of the first item with `id`; -1 when there is none or `id` is -1.
    int FindControlByID(int id) const;
    /// The item at a position or with an id; throws `std::invalid_argument` when there is none.
    CDlgItemTempl* FindControl(int value, bool byPosition) const;
    CDlgItemTempl* FindControlByPosition(int position) const;
    int GetItemCount() const { return static_cast<int>(m_Items.size()); }

    std::uint32_t GetStyle() const { return m_Style; }
    std::uint32_t GetExtendedStyle() const { return m_ExtendedStyle; }
    std::int16_t GetX() const { return m_X; }
    std::int16_t GetY() const { return m_Y; }
    std::int16_t GetWidth() const { return m_Width; }
    std::int16_t GetHeight() const { return m_Height; }
    /// The item count the header holds.
    std::uint16_t GetHeaderItemCount() const { return m_ItemCount; }

    /// The header part and all items, in bytes.
    std::size_t GetLength() const;
    /// The header part, 4-byte aligned.
    std::size_t GetHeaderLength() const;

    /// Writes the template to `address`, which must hold `GetLength()` bytes; alignment gaps keep
    /// what the memory held. 0 for a null address.
    int CreateTemplateInMemory(void* address) const;
    /// The same, answering 0 when `capacity` is below `GetLength()`.
    int CreateTemplateInMemory(void* address, std::size_t capacity) const;
    /// Builds the template in a new zero-filled block and answers its address, valid until
    /// `UnlockTemplate` or a change of the template; null while a block is out already.
    const void* LockTemplate();
    void UnlockTemplate();

    /// Reads a template from `size` bytes at `address` and appends its items to those held. Answers
    /// 0, with everything released, when the bytes end before the template does.
    int CreateTemplateFromMemory(const void* address, std::size_t size);
    /// The same for memory the caller vouches for.
    int CreateTemplateFromMemory(const void* address);

    /// Dialog resources of this system are builders, not template bytes: these answer 0.
    int FromResource(const char* name);
    int FromResource(unsigned id);

    /// Releases the built block, the menu, class, caption and font and all items. `flag` has no effect.
    void ResetAll(bool flag = true);

    std::u16string GetCaption() const;
    std::u16string GetClassName() const;
    /// The menu number; 0 when the menu is a name or absent.
    std::uint16_t GetMenuID() const;
    /// The point size, with the face name in `faceName`; 0 and empty without a font.
    std::uint16_t GetFontInfo(std::u16string& faceName) const;

    /// Stores or loads the template, as `archive` is set. Loading releases everything first and
    /// throws `HxArchiveException` when the archive ends early.
    void Serialize(LandweaveMFCUISDK::HxArchive& archive);

private:
    int AppendItem(std::unique_ptr<CDlgItemTempl> item);

    std::vector<std::uint8_t> m_Built;
    bool m_Locked = false;
    std::vector<std::unique_ptr<CDlgItemTempl>> m_Items;
    std::uint32_t m_Style = 0;
    std::uint32_t m_ExtendedStyle = 0;
    std::uint16_t m_ItemCount = 0;
    std::int16_t m_X = 0;
    std::int16_t m_Y = 0;
    std::int16_t m_Width = 0;
    std::int16_t m_Height = 0;
    std::uint16_t m_PointSize = 0;
    std::vector<std::uint8_t> m_Menu;
    std::vector<std::uint8_t> m_Class;
    std::vector<std::uint8_t> m_Caption;
    std::vector<std::uint8_t> m_FontName;
};

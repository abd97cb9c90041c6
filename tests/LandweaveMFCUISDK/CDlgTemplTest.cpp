/*
 * Builds dialog templates in memory and checks them in three forms: the bytes of the finished
 * template, the values its getters give and the archive it is stored in. FillWithControls sets up
 * one rich template, which the layout and archive tests share; Bytes and Word then look into the
 * finished block at fixed offsets. A round trip writes a template out, reads it into a second
 * object and compares the bytes of both, so a field lost on either way shows up. The other tests
 * cover the font's part of the header, the accepted class numbers and the order of the controls.
 */
#include "LandweaveMFCUISDK/CDlgTempl.h"
#include "LandweaveMFCUISDK/HxArchive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

namespace CDlgTemplTests
{
using LandweaveMFCUISDK::HxArchive;
using LandweaveMFCUISDK::HxArchiveException;

namespace
{
constexpr std::uint32_t WS_POPUP = 0x80000000u;
constexpr std::uint32_t WS_CHILD = 0x40000000u;
constexpr std::uint32_t WS_VISIBLE = 0x10000000u;

// The bytes are copied while the template is locked, so the result stays valid after
// UnlockTemplate and after later changes to the template.
std::vector<std::uint8_t> Bytes(CDlgTempl& templ)
{
    const auto* data = static_cast<const std::uint8_t*>(templ.LockTemplate());
    EXPECT_NE(nullptr, data);
    std::vector<std::uint8_t> bytes(data, data + templ.GetLength());
    templ.UnlockTemplate();
    return bytes;
}

// Reads a little-endian 16-bit value: the bytes 0x34 0x12 give 0x1234. Both reads use at(), so an
// offset past the end throws and fails the test.
std::uint16_t Word(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes.at(at) | (bytes.at(at + 1) << 8));
}

/// A template with controls of every naming form, odd text lengths and creation data.
void FillWithControls(CDlgTempl& templ)
{
    // The font comes before SetDlgTemplate on purpose: setting the style afterwards must not lose
    // the font's style bit.
    templ.SetFontInfoA(8, "MS Shell Dlg");
    templ.SetDlgTemplate(WS_POPUP | 0x00C00000u, 0x80, 10, 20, 180, 90);
    templ.SetCaptionA("Caption \xC3\xA9");
    templ.SetMenuID(0x1234);
    templ.SetClassAtom(0x4321);
    const std::uint8_t data[] = {1, 2, 3};
    // A failed ASSERT leaves only this helper, not the test that called it, and it compiles only
    // because the helper returns void.
    ASSERT_EQ(1, templ.AddControl(7, 7, 50, 14, 1, WS_CHILD | WS_VISIBLE, 0x80, u"OK"));
    // A class number together with a title number and three bytes of creation data, an odd count
    // that makes padding necessary before the next item.
    ASSERT_EQ(
        1, templ.AddControl(7, 30, 100, 12, 1001, WS_CHILD, 0x81, static_cast<std::uint16_t>(300), 3, data));
    // 0xFFFF is the largest 16-bit id and must come back as it is, not as -1.
    ASSERT_EQ(1, templ.AddControl(7, 50, 40, 8, 0xFFFF, WS_CHILD, u"Static", u"Odd"));
    ASSERT_EQ(1, templ.AddControl(7, 60, 40, 8, 1003, WS_CHILD, u"MyClass",
                                  static_cast<std::uint16_t>(0x8001), 1, data, 0x200));
}
} // namespace

TEST(CDlgTempl, TheFontAddsPointSizeAndFaceToTheHeaderAndClearingItRemovesThem)
{
    CDlgTempl withFont;
    withFont.SetFontInfoA(8, "MS Sans Serif");
    EXPECT_EQ(1, withFont.SetDlgTemplate(WS_POPUP, 0, 0, 0, 50, 50));
    // 18 header bytes, empty menu, class and caption, point size and 14 UTF-16 characters: 54, aligned.
    EXPECT_EQ(56u, withFont.GetHeaderLength());
    EXPECT_EQ(56u, withFont.GetLength());
    EXPECT_EQ(WS_POPUP | CDlgTempl::DS_SETFONT, withFont.GetStyle());
    std::u16string face;
    EXPECT_EQ(8, withFont.GetFontInfo(face));
    EXPECT_EQ(u"MS Sans Serif", face);

    const std::vector<std::uint8_t> bytes = Bytes(withFont);
    // The style is stored low byte first: the 0x40 of DS_SETFONT lands in byte 0, the top byte of
    // WS_POPUP in byte 3.
    EXPECT_EQ(0x40u, bytes[0]);
    EXPECT_EQ(0x80u, bytes[3]);
    EXPECT_EQ(0, Word(bytes, 8)) << "no items";
    // Width and height stand at 14 and 16, then one zero word each for the menu, class and caption
    // at 18, 20 and 22. The point size follows at 24 and the face at 26: its 13 characters end
    // with the 'f' at 26 + 2 * 12 = 50, the terminator is at 52.
    EXPECT_EQ(50, Word(bytes, 14));
    EXPECT_EQ(50, Word(bytes, 16));
    EXPECT_EQ(0, Word(bytes, 18));
    EXPECT_EQ(0, Word(bytes, 20));
    EXPECT_EQ(0, Word(bytes, 22));
    EXPECT_EQ(8, Word(bytes, 24));
    EXPECT_EQ(u'M', Word(bytes, 26));
    EXPECT_EQ(u'f', Word(bytes, 50));
    EXPECT_EQ(0, Word(bytes, 52));

    CDlgTempl never;
    never.SetDlgTemplate(WS_POPUP, 0, 0, 0, 50, 50);
    // A null face takes the font out again, style bit included, so the result must equal a
    // template that never had one. Its header is 18 + 3 * 2 = 24 bytes, which needs no padding.
    withFont.SetFontInfoA(8, nullptr);
    EXPECT_EQ(never.GetHeaderLength(), withFont.GetHeaderLength());
    EXPECT_EQ(24u, withFont.GetHeaderLength());
    EXPECT_EQ(WS_POPUP, withFont.GetStyle());
    EXPECT_EQ(Bytes(never), Bytes(withFont));
    EXPECT_EQ(0, withFont.GetFontInfo(face));
}

TEST(CDlgTempl, ItemsStartOnFourByteBoundariesAndReadBackWithTheirNumbersAndTexts)
{
    CDlgTempl templ;
    FillWithControls(templ);
    const std::vector<std::uint8_t> bytes = Bytes(templ);
    ASSERT_EQ(templ.GetLength(), bytes.size());
    EXPECT_EQ(0u, bytes.size() % 4);
    EXPECT_EQ(4, Word(bytes, 8));

    // Walk the items: each starts aligned, with the id at offset 16 of its header.
    std::size_t at = templ.GetHeaderLength();
    const std::uint16_t ids[] = {1, 1001, 0xFFFF, 1003};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(0u, at % 4);
        EXPECT_EQ(ids[i], Word(bytes, at + 16));
        // An item's length has to include its padding, or the next start and the final sum would
        // be off.
        at += templ.FindControlByPosition(i)->GetLength();
    }
    EXPECT_EQ(bytes.size(), at);
    // The edit's class and title numbers: 0xFFFF 0x0081, 0xFFFF 300.
    const std::size_t edit = templ.GetHeaderLength() + templ.FindControlByPosition(0)->GetLength();
    // The item's fixed part takes 18 bytes, then each number takes two words: the class at 18, the
    // title at 22, and the data count follows at 26.
    EXPECT_EQ(0xFFFF, Word(bytes, edit + 18));
    EXPECT_EQ(0x81, Word(bytes, edit + 20));
    EXPECT_EQ(0xFFFF, Word(bytes, edit + 22));
    EXPECT_EQ(300, Word(bytes, edit + 24));
    EXPECT_EQ(3, Word(bytes, edit + 26)) << "creation-data count";

    CDlgTempl read;
    ASSERT_EQ(1, read.CreateTemplateFromMemory(bytes.data(), bytes.size()));
    EXPECT_EQ(bytes, Bytes(read));
    EXPECT_EQ(0x1234, read.GetMenuID());
    EXPECT_EQ(u"", read.GetClassName()) << "the class is an atom";
    EXPECT_EQ(u"Caption \u00E9", read.GetCaption());
    EXPECT_EQ(180, read.GetWidth());
    EXPECT_EQ(0x80u, read.GetExtendedStyle());
    std::u16string face;
    EXPECT_EQ(8, read.GetFontInfo(face));
    EXPECT_EQ(u"MS Shell Dlg", face);
    ASSERT_EQ(4, read.GetItemCount());
    const CDlgTempl::CDlgItemTempl* item = read.FindControlByPosition(1);
    EXPECT_EQ(0x81, item->GetClassNumber());
    EXPECT_EQ(300, item->GetTitleNumber());
    EXPECT_EQ((std::vector<std::uint8_t>{1, 2, 3}), item->GetCreationData());
    EXPECT_EQ(0x8001, read.FindControlByPosition(3)->GetTitleNumber());
    EXPECT_EQ(u"MyClass", read.FindControlByPosition(3)->GetClassName());
    EXPECT_EQ(0x200u, read.FindControlByPosition(3)->m_ExtendedStyle);
    EXPECT_EQ(u"Odd", read.FindControlByPosition(2)->GetTitle());

    // Bytes that end inside the template read as nothing.
    // The last item ends 3 bytes before the aligned end: cutting 4 cuts its creation data.
    for (std::size_t cut : {std::size_t(10), std::size_t(30), bytes.size() - 4})
    {
        CDlgTempl truncated;
        EXPECT_EQ(0, truncated.CreateTemplateFromMemory(bytes.data(), cut)) << cut;
        EXPECT_EQ(0, truncated.GetItemCount());
    }
    // A buffer one byte short is refused, as is a null one.
    std::vector<std::uint8_t> small(bytes.size() - 1);
    EXPECT_EQ(0, templ.CreateTemplateInMemory(small.data(), small.size()));
    EXPECT_EQ(0, templ.CreateTemplateInMemory(nullptr));
}

TEST(CDlgTempl, OnlyThePredefinedClassNumbersAreAccepted)
{
    CDlgTempl templ;
    // Both ends of the accepted range, and below the nearest numbers outside it. 0xFFFF is also
    // the mark that announces a number in the template.
    for (std::uint16_t number : {0x80, 0x85})
        EXPECT_EQ(1, templ.AddControl(0, 0, 1, 1, 5, 0, number, u"x")) << number;
    for (std::uint16_t number : {0x7F, 0x86, 0x0, 0xFFFF})
        EXPECT_EQ(0, templ.AddControl(0, 0, 1, 1, 5, 0, number, u"x")) << number;
    EXPECT_EQ(2, templ.GetItemCount());
    EXPECT_EQ(2, templ.GetHeaderItemCount());
}

TEST(CDlgTempl, ControlsAreRemovedMovedAndFoundByPositionOrId)
{
    CDlgTempl templ;
    for (std::uint16_t id : {10, 11, 12, 13})
        ASSERT_EQ(1, templ.AddControl(0, 0, 10, 10, id, 0, 0x82, u"t"));
    // Lists the ids in their current order, so that one comparison shows the effect of a move or
    // removal.
    auto ids = [&templ]
    {
        std::vector<int> result;
        for (int i = 0; i < templ.GetItemCount(); ++i)
            result.push_back(templ.FindControlByPosition(i)->m_Id);
        return result;
    };

    EXPECT_EQ(2, templ.FindControlByID(12));
    EXPECT_EQ(-1, templ.FindControlByID(99));
    EXPECT_EQ(-1, templ.FindControlByID(-1));
    // The second argument says how the first is read: true as a position, false as an id. Position
    // 1 therefore gives the control with id 11.
    EXPECT_EQ(13, templ.FindControl(13, false)->m_Id);
    EXPECT_EQ(11, templ.FindControl(1, true)->m_Id);
    // A failed search throws here, while FindControlByID answers -1.
    EXPECT_THROW(templ.FindControlByPosition(4), std::invalid_argument);
    EXPECT_THROW(templ.FindControl(99, false), std::invalid_argument);

    // Moves: by id to the front, by position past the end, and nothing for an unknown id.
    EXPECT_EQ(1, templ.MoveControl(12, false, 0));
    EXPECT_EQ((std::vector<int>{12, 10, 11, 13}), ids());
    EXPECT_EQ(1, templ.MoveControl(0, true, 10));
    EXPECT_EQ((std::vector<int>{10, 11, 13, 12}), ids());
    // The target counts in the list without the moved control: taking 11 out leaves 10, 13, 12,
    // and position 2 puts it before 12.
    EXPECT_EQ(1, templ.MoveControl(1, true, 2));
    EXPECT_EQ((std::vector<int>{10, 13, 11, 12}), ids());
    EXPECT_EQ(0, templ.MoveControl(99, false, 0));
    EXPECT_EQ(4, templ.GetHeaderItemCount());

    std::unique_ptr<CDlgTempl::CDlgItemTempl> taken;
    // The removed control is handed to the caller, who owns it from here on.
    EXPECT_EQ(1, templ.RemoveControl(13, false, false, &taken));
    ASSERT_NE(nullptr, taken);
    EXPECT_EQ(13, taken->m_Id);
    EXPECT_EQ(1, templ.RemoveControl(0, true));
    EXPECT_EQ(0, templ.RemoveControl(5, true));
    EXPECT_EQ(0, templ.RemoveControl(13, false));
    EXPECT_EQ((std::vector<int>{11, 12}), ids());
    EXPECT_EQ(2, templ.GetHeaderItemCount());
    EXPECT_EQ(2, Word(Bytes(templ), 8)) << "the written count is the items written";
}

TEST(CDlgTempl, AnArchiveRoundTripKeepsEveryItemsCreationData)
{
    CDlgTempl templ;
    FillWithControls(templ);
    HxArchive store;
    templ.Serialize(store);

    CDlgTempl loaded;
    // Loading must replace what the template holds, so this control may not survive it.
    loaded.AddControl(0, 0, 1, 1, 77, 0, 0x80, u"dropped on load");
    HxArchive load(store.GetBytes());
    loaded.Serialize(load);
    EXPECT_TRUE(load.AtEnd());
    EXPECT_EQ(Bytes(templ), Bytes(loaded));
    ASSERT_EQ(4, loaded.GetItemCount());
    EXPECT_EQ((std::vector<std::uint8_t>{1, 2, 3}), loaded.FindControlByPosition(1)->GetCreationData());
    EXPECT_EQ((std::vector<std::uint8_t>{1}), loaded.FindControlByPosition(3)->GetCreationData());
    EXPECT_TRUE(loaded.FindControlByPosition(0)->GetCreationData().empty());

    // A template without a font stores no font fields.
    CDlgTempl plain;
    plain.SetDlgTemplate(WS_CHILD, 0, 0, 0, 50, 50);
    HxArchive plainStore;
    plain.Serialize(plainStore);
    // That is 40 bytes; any font field would make it more.
    EXPECT_EQ(18u + 3 * (4 + 2) + 4, plainStore.GetBytes().size());

    // A cut-off archive throws and leaves the template empty.
    std::vector<std::uint8_t> cut = store.GetBytes();
    cut.resize(cut.size() - 2);
    HxArchive shortLoad(cut);
    // The template still holds the four controls of the earlier load, and the failed load must
    // clear these too.
    EXPECT_THROW(loaded.Serialize(shortLoad), HxArchiveException);
    EXPECT_EQ(0, loaded.GetItemCount());
    EXPECT_EQ(u"", loaded.GetCaption());
}

} // namespace CDlgTemplTests

#include "LandweaveMFCUISDK/HxPathText.h"

#include <gtest/gtest.h>

#include <string>

namespace HxPathTextTests
{
using LandweaveMFCUISDK::PathFromWx;
using LandweaveMFCUISDK::PathToWx;

TEST(HxPathText, EveryNameComesBackAsTheBytesItWas)
{
    const std::string names[] = {
        "/data/maps/land use.asc",
        "/data/\xce\x95\xce\xbb\xce\xbb\xce\xac\xce\xb4\xce\xb1/\xe5\x9c\xb0\xe5\x9b\xbe.asc", // Greek,
                                                                                               // Chinese
        "/data/\xd8\xae\xd8\xb1\xd9\x8a\xd8\xb7\xd8\xa9.asc",                                  // Arabic
        "/data/caf\xe9/p\xe9.weaveproj",                                                       // Latin-1
        "/x/\x80\xbf\xff\xfe", // bytes that begin no sequence
        "/x/\xc3",             // a sequence cut short
        "/x/\xed\xa0\x80",     // a surrogate
        "/x/\xf4\x80\x83\xa9", // UTF-8 of a stand-in character
        "/x/caf\xe9\xc3\xa9",  // both encodings side by side
        "",
    };
    for (const std::string& name : names)
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(name, PathFromWx(PathToWx(name)));
    }
}

TEST(HxPathText, AByteThatIsNotUtf8IsItsStandInAndTextIsItsUtf8)
{
    // The toolkit's file dialogs and file-name conversion give 0xE9 as U+1000E9.
    wxString standIn("/data/caf");
    standIn += wxUniChar(0x1000E9);
    EXPECT_EQ(standIn, PathToWx("/data/caf\xe9"));
    EXPECT_EQ("/data/caf\xe9", PathFromWx(standIn));
    // UTF-8 names are their text, both ways.
    const wxString typed = wxString::FromUTF8("/data/caf\xc3\xa9/\xce\x95\xce\xbb");
    EXPECT_EQ(typed, PathToWx("/data/caf\xc3\xa9/\xce\x95\xce\xbb"));
    EXPECT_EQ("/data/caf\xc3\xa9/\xce\x95\xce\xbb", PathFromWx(typed));
}

} // namespace HxPathTextTests

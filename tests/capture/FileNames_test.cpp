// How the capture windows take file names apart: the extension after the
// last ".", the base before the first, and the four-character swap.
#include <gtest/gtest.h>

#include "capture/FileNames.h"

namespace {

// Each case checks the text after the last dot. A name that starts with a dot still gives "png", a
// trailing dot or no dot gives an empty extension, and upper case is kept as stored.
TEST(GetExtensionTest, TheTextAfterTheLastDot)
{
    const struct {
        const char* path;
        const char* extension;
    } cases[] = {
        { "/p/My picture.png", "png" },
        { "/p/a.b.png", "png" },
        { "/p/.png", "png" },
        { "/p/shot", "" },
        { "/p/shot.", "" },
        { "/p/SHOT.TIF", "TIF" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetExtension(FolderItem::FromPath(c.path)), c.extension) << c.path;
    // A null item gives an empty extension rather than failing.
    EXPECT_EQ(GetExtension(nullptr), "");
}

TEST(NameBeforeFirstDotTest, TheBaseOfNumberedNames)
{
    EXPECT_EQ(NameBeforeFirstDot("My picture.png"), "My picture");
    EXPECT_EQ(NameBeforeFirstDot("a.b.png"), "a");
    EXPECT_EQ(NameBeforeFirstDot("shot"), "shot");
    EXPECT_EQ(NameBeforeFirstDot(".png"), "");
}

// SwapExtension drops the last four characters, whatever they are, and appends the new extension.
// So "shot.jpeg" keeps "shot." and becomes "shot..png", and "shot.ps" keeps "sho". A text of four
// characters or fewer ("shot", "ab", "") leaves only the extension.
TEST(SwapExtensionTest, ExactlyFourCharactersGo)
{
    const struct {
        const char* text;
        const char* extension;
        const char* swapped;
    } cases[] = {
        { "Shot.png", ".jpg", "Shot.jpg" },
        { "/d/My picture.png", ".tif", "/d/My picture.tif" },
        { "shot.jpeg", ".png", "shot..png" },
        { "shot", ".png", ".png" },
        { "shot.ps", ".png", "sho.png" },
        { "ab", ".png", ".png" },
        { "", ".png", ".png" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(SwapExtension(c.text, c.extension), c.swapped) << c.text;
}

} // namespace

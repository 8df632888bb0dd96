// The nine capture formats and how a stored value picks one.
#include <gtest/gtest.h>

#include "capture/CaptureFormatTable.h"

namespace {

TEST(CaptureFormatTableTest, NineRowsInRadioOrder)
{
    // Row i is the radio at index i, and its stored value is i + 1 as text, so "1" is BMP and "9"
    // is TIFF.
    const CaptureFormatRows& rows = CaptureFormatTable();
    const char* const captions[] = { "BMP", "GIF", "JPEG", "JPEG-2000", "OpenEXR", "PDF", "PNG", "PSD", "TIFF" };
    const char* const types[] = { "bmp", "gif", "jpg", "jp2", "exr", "pdf", "png", "psd", "tiff" };
    for (int i = 0; i < 9; ++i) {
        const CaptureFormat& row = rows[size_t(i)];
        EXPECT_EQ(row.caption, captions[i]);
        EXPECT_EQ(row.storedValue, QString::number(i + 1));
        EXPECT_EQ(row.typeOption, QStringLiteral(" -t") + types[i]);
        // Every extension is a dot and three letters, which is why TIFF uses ".tif".
        EXPECT_EQ(row.extension.size(), 4) << captions[i];
        EXPECT_TRUE(row.extension.startsWith(u'.'));
    }
    EXPECT_EQ(rows[8].extension, ".tif");
    EXPECT_EQ(rows[2].extension, ".jpg");
    EXPECT_EQ(rows[0].filter, "image/x-bmp;image/x-bmp");
    EXPECT_EQ(rows[5].filter, "application/pdf;application/pdf");
    EXPECT_EQ(rows[6].filter, "image/png;image/png");
    EXPECT_EQ(rows[8].filter, "image/tiff;image/tiff");
}

TEST(CaptureFormatTableTest, StoredValuesPickRowsAndAnythingElsePng)
{
    const struct {
        const char* stored;
        int index;
    } cases[] = { { "1", 0 }, { "5", 4 }, { "9", 8 }, { "7", 6 }, { "", 6 }, { "0", 6 }, { "10", 6 }, { " 3", 6 } };
    for (const auto& c : cases)
        EXPECT_EQ(CaptureFormatIndex(c.stored), c.index) << '"' << c.stored << '"';
    EXPECT_EQ(kCaptureFormatFallback, 6);
}

} // namespace

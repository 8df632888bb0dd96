// The pixels the capture tool and the desktop-picture tool read from the X
// server, turned into a picture through the visual's colour masks.
#include <QImage>
#include <gtest/gtest.h>
#include <vector>

#include "desktop/X11Pixels.h"

namespace {

// An image of one row holding the given pixels, laid out as the server
// sends them for a visual with these masks.
struct MadeImage {
    // Backing store for the pixels, declared first so it exists before image.data points into it,
    // and it must live as long as image. Four bytes per pixel cover every bits-per-pixel used
    // here, plus four spare, a multiple of four as the 32-bit pad asks.
    std::vector<char> data;
    XImage image {};
    Visual visual {};

    MadeImage(int bitsPerPixel, int depth, unsigned long red, unsigned long green, unsigned long blue,
        const std::vector<unsigned long>& pixels)
        : data(pixels.size() * 4 + 4)
    {
        image.width = int(pixels.size());
        image.height = 1;
        image.format = ZPixmap;
        image.data = data.data();
        image.byte_order = LSBFirst;
        image.bitmap_unit = 32;
        image.bitmap_bit_order = LSBFirst;
        image.bitmap_pad = 32;
        image.depth = depth;
        image.bits_per_pixel = bitsPerPixel;
        // The whole buffer counts as the one row, so any slack after the pixels is simply unused.
        image.bytes_per_line = int(data.size());
        image.red_mask = red;
        image.green_mask = green;
        image.blue_mask = blue;
        // XInitImage fills in the image's routines that XPutPixel calls, so it must come before
        // the loop; zero means the fields were refused.
        EXPECT_NE(XInitImage(&image), 0);
        for (int x = 0; x < image.width; ++x)
            XPutPixel(&image, x, 0, pixels[size_t(x)]);
        // The visual carries the same masks as the image, so the conversion sees one layout
        // whichever it reads.
        visual.red_mask = red;
        visual.green_mask = green;
        visual.blue_mask = blue;
    }
};

TEST(X11PixelsTest, ChannelsOfEveryWidthSpanTheWholeRange)
{
    const struct {
        int bits;
        unsigned long value;
        int expected;
    } cases[] = {
        { 0, 0, 0 },
        { 1, 1, 255 },
        { 5, 0, 0 },
        { 5, 31, 255 },
        { 5, 16, 131 },
        { 6, 63, 255 },
        { 8, 0x80, 0x80 },
        { 8, 0xff, 255 },
        { 10, 1023, 255 },
        { 10, 512, 128 },
        { 16, 0xffff, 255 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, value " << c.value);
        // Each value sits three bits up, as in a mask whose lowest bit is 3. The expected numbers
        // keep the top eight bits of a wider channel (512 of 1023 gives 128) and scale a narrower
        // one by 255 over its maximum, rounded down (16 of 31 gives 131.6, so 131).
        EXPECT_EQ(X11Pixels::Channel(c.value << 3, 3, c.bits), c.expected);
    }
}

TEST(X11PixelsTest, MaskShapeIsTheLowestBitAndTheWidth)
{
    int shift = -1, bits = -1;
    X11Pixels::MaskShape(0x3ff00000, &shift, &bits);
    EXPECT_EQ(shift, 20);
    EXPECT_EQ(bits, 10);
    // An empty mask gives zero for both, so a missing channel reads as zero.
    X11Pixels::MaskShape(0, &shift, &bits);
    EXPECT_EQ(shift, 0);
    EXPECT_EQ(bits, 0);
}

TEST(X11PixelsTest, EveryVisualGivesTheSameOpaqueColours)
{
    // Black, white, red, green and blue, then a middle grey in each layout.
    const std::vector<QRgb> primaries = { qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(255, 0, 0), qRgb(0, 255, 0),
        qRgb(0, 0, 255) };
    const struct {
        const char* name;
        int bitsPerPixel;
        int depth;
        unsigned long red, green, blue;
        std::vector<unsigned long> pixels;
        // The grey differs in 16-bit: red and blue at 16 of 31 give 131, green at 32 of 63 gives
        // 129.
        QRgb grey;
    } layouts[] = {
        { "24-bit", 32, 24, 0xff0000, 0xff00, 0xff, { 0, 0xffffff, 0xff0000, 0xff00, 0xff, 0x808080 },
            qRgb(128, 128, 128) },
        { "24-bit BGR", 32, 24, 0xff, 0xff00, 0xff0000, { 0, 0xffffff, 0xff, 0xff00, 0xff0000, 0x808080 },
            qRgb(128, 128, 128) },
        { "30-bit", 32, 30, 0x3ff00000, 0xffc00, 0x3ff,
            { 0, 0x3fffffff, 0x3ff00000, 0xffc00, 0x3ff, (512ul << 20) | (512ul << 10) | 512ul },
            qRgb(128, 128, 128) },
        { "16-bit", 16, 16, 0xf800, 0x7e0, 0x1f,
            { 0, 0xffff, 0xf800, 0x7e0, 0x1f, (16ul << 11) | (32ul << 5) | 16ul }, qRgb(131, 129, 131) },
    };
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.name);
        MadeImage made(layout.bitsPerPixel, layout.depth, layout.red, layout.green, layout.blue, layout.pixels);
        const QImage picture = X11Pixels::ToImage(&made.image, &made.visual);
        ASSERT_EQ(picture.size(), QSize(int(layout.pixels.size()), 1));
        EXPECT_EQ(picture.format(), QImage::Format_RGB32);
        std::vector<QRgb> expected = primaries;
        expected.push_back(layout.grey);
        for (int x = 0; x < picture.width(); ++x) {
            SCOPED_TRACE(x);
            EXPECT_EQ(picture.pixel(x, 0), expected[size_t(x)]);
        }
    }
}

} // namespace

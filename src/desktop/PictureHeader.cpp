#include "desktop/PictureHeader.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace PictureHeader {

namespace {

// Bounds-checked reads of unsigned integers at an offset of the source.
// A file is read a window at a time, as the header's fields are reached
// (TIFF's first directory, say, often lies at the file's end).
class Bytes {
public:
    explicit Bytes(const PictureSource& source) : m_source(source), m_direct(source.Descriptor() < 0) { }

    bool has(qint64 offset, qint64 length) const
    {
        const qint64 size = m_source.Size();
        return offset >= 0 && length >= 0 && offset <= size && length <= size - offset;
    }
    quint32 byte(qint64 offset) const
    {
        if (m_direct)
            return quint8(m_source.InMemory().at(qsizetype(offset)));
        if (offset < m_windowAt || offset >= m_windowAt + m_window.size()) {
            m_windowAt = offset - offset % kWindow;
            m_window = m_source.ReadAt(m_windowAt, kWindow);
            if (offset >= m_windowAt + m_window.size()) {
                // The file was cut short while it was read.
                m_failed = true;
                return 0;
            }
        }
        return quint8(m_window.at(qsizetype(offset - m_windowAt)));
    }
    // True when a read of the file failed: nothing read from it holds.
    bool failed() const { return m_failed; }
    std::optional<quint32> u16(qint64 offset, bool bigEndian) const
    {
        if (!has(offset, 2))
            return std::nullopt;
        return bigEndian ? (byte(offset) << 8 | byte(offset + 1)) : (byte(offset + 1) << 8 | byte(offset));
    }
    std::optional<quint32> u32(qint64 offset, bool bigEndian) const
    {
        if (!has(offset, 4))
            return std::nullopt;
        quint32 value = 0;
        for (int i = 0; i < 4; ++i)
            value |= byte(offset + i) << (bigEndian ? 8 * (3 - i) : 8 * i);
        return value;
    }
    // A size held as two unsigned integers of 2 or 4 bytes: the width at
    // widthAt, the height at heightAt.
    std::optional<Size> size(qint64 widthAt, qint64 heightAt, int bytes, bool bigEndian) const
    {
        const std::optional<quint32> width = bytes == 2 ? u16(widthAt, bigEndian) : u32(widthAt, bigEndian);
        const std::optional<quint32> height = bytes == 2 ? u16(heightAt, bigEndian) : u32(heightAt, bigEndian);
        if (!width || !height)
            return std::nullopt;
        return Size { *width, *height };
    }
    // A text ending in NUL, at most maxLength characters before it.
    std::optional<QByteArray> text(qint64 offset, qint64 maxLength) const
    {
        QByteArray text;
        for (qint64 i = offset; has(i, 1) && i - offset <= maxLength; ++i) {
            const char c = char(byte(i));
            if (c == '\0')
                return text;
            text.append(c);
        }
        return std::nullopt;
    }

private:
    static constexpr qint64 kWindow = 64 * 1024;

    const PictureSource& m_source;
    const bool m_direct;
    mutable QByteArray m_window;
    mutable qint64 m_windowAt = 0;
    mutable bool m_failed = false;
};

// The first picture of a TIFF file: the ImageWidth and ImageLength entries
// of its first directory.
std::optional<Size> tiff(const Bytes& b)
{
    const std::optional<quint32> order = b.u16(0, true);
    if (!order || (*order != 0x4949 && *order != 0x4d4d))
        return std::nullopt;
    const bool big = *order == 0x4d4d;
    const std::optional<quint32> directory = b.u32(4, big);
    const std::optional<quint32> count = directory ? b.u16(*directory, big) : std::nullopt;
    if (!count)
        return std::nullopt;
    std::optional<quint32> width, height;
    for (quint32 i = 0; i < *count; ++i) {
        const qint64 entry = qint64(*directory) + 2 + 12 * qint64(i);
        const std::optional<quint32> tag = b.u16(entry, big);
        const std::optional<quint32> type = b.u16(entry + 2, big);
        if (!tag || !type)
            return std::nullopt;
        if (*tag != 256 && *tag != 257)
            continue;
        // SHORT or LONG, one value, held in the entry itself.
        std::optional<quint32> value;
        if (*type == 3)
            value = b.u16(entry + 8, big);
        else if (*type == 4)
            value = b.u32(entry + 8, big);
        if (!value)
            return std::nullopt;
        (*tag == 256 ? width : height) = value;
    }
    if (!width || !height)
        return std::nullopt;
    return Size { *width, *height };
}

// Photoshop: the rows and columns of the document (the composite picture).
std::optional<Size> psd(const Bytes& b) { return b.size(18, 14, 4, true); }

// SGI: x and y sizes, read as they stand whatever the dimension count.
std::optional<Size> sgi(const Bytes& b) { return b.size(6, 8, 2, true); }

// BMP: the info header's width and height (negative for a picture stored
// top down); the old 12-byte header holds them in 16 bits.
std::optional<Size> bmp(const Bytes& b)
{
    const std::optional<quint32> info = b.u32(14, false);
    if (!info)
        return std::nullopt;
    if (*info == 12)
        return b.size(18, 20, 2, false);
    const std::optional<Size> stored = b.size(18, 22, 4, false);
    if (!stored)
        return std::nullopt;
    return Size { qAbs(qint64(qint32(stored->width))), qAbs(qint64(qint32(stored->height))) };
}

// TGA: the width and height of its 18-byte header.
std::optional<Size> tga(const Bytes& b) { return b.has(0, 18) ? b.size(12, 14, 2, false) : std::nullopt; }

// OpenEXR's attributes of fixed size, as OpenEXR reads them.
struct FixedType {
    const char* name;
    quint32 size;
};
const FixedType kExrFixed[] = {
    { "box2i", 16 }, { "box2f", 16 }, { "compression", 1 }, { "lineOrder", 1 }, { "envmap", 1 },
    { "deepImageState", 1 }, { "float", 4 }, { "int", 4 }, { "double", 8 }, { "v2i", 8 }, { "v2f", 8 },
    { "v2d", 16 }, { "v3i", 12 }, { "v3f", 12 }, { "v3d", 24 }, { "m33f", 36 }, { "m44f", 64 }, { "m33d", 72 },
    { "m44d", 128 }, { "rational", 8 }, { "timecode", 8 }, { "keycode", 28 }, { "chromaticities", 32 },
    { "tiledesc", 9 },
};

// Whether an attribute's value of that type and size reads as OpenEXR reads
// it: exactly its size, no more and no less, and nothing inside it that
// makes OpenEXR allocate more than the file holds. An attribute read
// otherwise would put OpenEXR's reading of the header out of step with
// this one.
bool exrValueFits(const Bytes& b, const QByteArray& type, qint64 at, qint64 size)
{
    for (const FixedType& fixed : kExrFixed) {
        if (type == fixed.name)
            return size == fixed.size;
    }
    const qint64 end = at + size;
    if (type == "chlist") {
        // Channels (a name, then 16 bytes), up to an empty name: the last byte.
        while (at < end - 1) {
            const std::optional<QByteArray> name = b.text(at, 255);
            if (!name || name->isEmpty())
                return false;
            at += name->size() + 1 + 16;
        }
        return at == end - 1 && b.byte(at) == 0;
    }
    if (type == "stringvector") {
        while (at < end) {
            const std::optional<quint32> length = b.u32(at, false);
            if (!length || qint64(*length) > end - at - 4)
                return false;
            at += 4 + qint64(*length);
        }
        return at == end;
    }
    if (type == "floatvector")
        return size % 4 == 0;
    if (type == "preview") {
        const std::optional<quint32> width = b.u32(at, false);
        const std::optional<quint32> height = b.u32(at + 4, false);
        return size >= 8 && width && height && (size - 8) % 4 == 0
            && quint64(*width) * quint64(*height) == quint64(size - 8) / 4;
    }
    // Text, and types OpenEXR does not know (kept as so many bytes).
    return true;
}

// OpenEXR: the header's attributes (name, type name, size, value) up to an
// empty name; dataWindow and displayWindow are box2i (four int32). Only a
// plain one-part header is taken (no deep data, no several parts), every
// attribute as OpenEXR reads it, and tiles of at least 64 pixels: a header
// that OpenEXR would read otherwise, or that makes it allocate more than
// the picture needs, is none.
std::optional<Size> exr(const Bytes& b)
{
    const std::optional<quint32> version = b.u32(4, false);
    if (!version || (*version & 0xff) != 2 || (*version & ~quint32(0x6ff)) != 0)
        return std::nullopt;
    const qint64 maxName = (*version & 0x400) ? 255 : 31;
    std::optional<Size> data, display;
    qint64 at = 8;
    for (;;) {
        const std::optional<QByteArray> name = b.text(at, maxName);
        if (!name)
            return std::nullopt;
        at += name->size() + 1;
        if (name->isEmpty())
            break;
        const std::optional<QByteArray> type = b.text(at, maxName);
        if (!type || type->isEmpty())
            return std::nullopt;
        at += type->size() + 1;
        const std::optional<quint32> size = b.u32(at, false);
        if (!size || !b.has(at + 4, *size))
            return std::nullopt;
        at += 4;
        if (!exrValueFits(b, *type, at, *size))
            return std::nullopt;
        if ((*name == "dataWindow" || *name == "displayWindow") && *type == "box2i") {
            qint64 box[4];
            for (int i = 0; i < 4; ++i)
                box[i] = qint32(*b.u32(at + 4 * i, false));
            if (box[2] < box[0] || box[3] < box[1])
                return std::nullopt;
            (*name == "dataWindow" ? data : display) = Size { box[2] - box[0] + 1, box[3] - box[1] + 1 };
        }
        if (*name == "tiles" && *type == "tiledesc"
            && quint64(*b.u32(at, false)) * quint64(*b.u32(at + 4, false)) < 64)
            return std::nullopt;
        at += *size;
    }
    if (!data || !display)
        return std::nullopt;
    return Size { qMax(data->width, display->width), qMax(data->height, display->height) };
}

// The samples of the smallest code-block that the coding styles (COD, COC)
// of a JPEG 2000 codestream's main header at offset, and of each of its
// tile-parts' headers, set; components: as SIZ says. 0 when the main header
// has none, or its markers run out of the file.
qint64 smallestJ2kCodeBlock(const Bytes& b, qint64 at, quint32 components)
{
    constexpr quint32 kSot = 0xff90, kSod = 0xff93, kEoc = 0xffd9, kCod = 0xff52, kCoc = 0xff53;
    qint64 smallest = 0;
    // A code-block's sides as exponents less 2, at xcbAt and the next byte.
    const auto codeBlockAt = [&](qint64 xcbAt) {
        if (!b.has(xcbAt, 2))
            return false;
        const quint32 xcb = std::min<quint32>(b.byte(xcbAt), 16), ycb = std::min<quint32>(b.byte(xcbAt + 1), 16);
        const qint64 samples = qint64(1) << (xcb + ycb + 4);
        smallest = smallest == 0 ? samples : std::min(smallest, samples);
        return true;
    };
    // Marker segments from at up to the marker that ends a header; false
    // when they run out of the file.
    const auto header = [&](qint64 from, quint32 end, qint64* endAt) {
        for (qint64 p = from;;) {
            const std::optional<quint32> marker = b.u16(p, true);
            if (!marker || (*marker & 0xff00) != 0xff00)
                return false;
            if (*marker == end || *marker == kEoc) {
                *endAt = p;
                return true;
            }
            const std::optional<quint32> length = b.u16(p + 2, true);
            if (!length || *length < 2)
                return false;
            // COD: Scod, SGcod (4), levels, then the code-block; COC: Ccoc
            // (1 byte, 2 beyond 256 components), Scoc, levels, code-block.
            if (*marker == kCod && !codeBlockAt(p + 10))
                return false;
            if (*marker == kCoc && !codeBlockAt(p + 7 + (components > 256 ? 1 : 0)))
                return false;
            p += 2 + *length;
        }
    };
    qint64 sot = 0;
    if (!header(at + 2, kSot, &sot))
        return 0;
    // Tile-part after tile-part, each Psot long (0: to the end).
    while (b.u16(sot, true) == kSot) {
        const std::optional<quint32> length = b.u32(sot + 6, true);
        qint64 sod = 0;
        if (!length || !header(sot + 12, kSod, &sod) || *length < 14)
            break; // the last tile-part, or one its decoder cannot read either
        sot += *length;
    }
    return smallest;
}

// A JPEG 2000 codestream at offset: the image area of its SIZ marker
// segment, which follows the start of codestream.
std::optional<Size> j2k(const Bytes& b, qint64 at)
{
    if (b.u16(at, true) != 0xff4fu || b.u16(at + 2, true) != 0xff51u)
        return std::nullopt;
    const std::optional<quint32> x1 = b.u32(at + 8, true);
    const std::optional<quint32> y1 = b.u32(at + 12, true);
    const std::optional<quint32> x0 = b.u32(at + 16, true);
    const std::optional<quint32> y0 = b.u32(at + 20, true);
    if (!x1 || !y1 || !x0 || !y0 || *x0 >= *x1 || *y0 >= *y1)
        return std::nullopt;
    Size size { qint64(*x1) - *x0, qint64(*y1) - *y0 };
    // The tiles' grid, from its size and origin.
    const std::optional<quint32> tileWidth = b.u32(at + 24, true);
    const std::optional<quint32> tileHeight = b.u32(at + 28, true);
    const std::optional<quint32> tileX = b.u32(at + 32, true);
    const std::optional<quint32> tileY = b.u32(at + 36, true);
    const std::optional<quint32> components = b.u16(at + 40, true);
    if (!tileWidth || !tileHeight || !tileX || !tileY || !components || *tileWidth == 0 || *tileHeight == 0
        || *tileX > *x0 || *tileY > *y0)
        return std::nullopt;
    const auto count = [](qint64 from, qint64 to, qint64 side) { return (to - from + side - 1) / side; };
    size.tiles = count(*tileX, *x1, *tileWidth) * count(*tileY, *y1, *tileHeight);
    size.components = *components;
    size.smallestCodeBlock = smallestJ2kCodeBlock(b, at, *components);
    return size;
}

// A JP2 file: its boxes, up to the one holding the codestream.
std::optional<Size> jp2(const Bytes& b)
{
    qint64 at = 0;
    while (b.has(at, 8)) {
        qint64 length = *b.u32(at, true);
        qint64 header = 8;
        if (length == 1) {
            const std::optional<quint32> high = b.u32(at + 8, true);
            const std::optional<quint32> low = b.u32(at + 12, true);
            if (!high || !low || *high != 0)
                return std::nullopt;
            length = *low;
            header = 16;
        } else if (length == 0) {
            length = LLONG_MAX - at;
        }
        if (length < header)
            return std::nullopt;
        if (b.u32(at + 4, true) == 0x6a703263u) // "jp2c"
            return j2k(b, at + header);
        if (length > LLONG_MAX - at)
            return std::nullopt;
        at += length;
    }
    return std::nullopt;
}

}

std::optional<Size> Read(const PictureSource& source, const char* coder)
{
    const Bytes b(source);
    std::optional<Size> size;
    if (std::strcmp(coder, "TIFF") == 0)
        size = tiff(b);
    else if (std::strcmp(coder, "PSD") == 0)
        size = psd(b);
    else if (std::strcmp(coder, "SGI") == 0)
        size = sgi(b);
    else if (std::strcmp(coder, "TGA") == 0)
        size = tga(b);
    else if (std::strcmp(coder, "BMP") == 0)
        size = bmp(b);
    else if (std::strcmp(coder, "EXR") == 0)
        size = exr(b);
    else if (std::strcmp(coder, "JP2") == 0)
        size = jp2(b);
    else if (std::strcmp(coder, "J2K") == 0)
        size = j2k(b, 0);
    if (b.failed())
        return std::nullopt;
    return size;
}

std::optional<Size> Read(const QByteArray& bytes, const char* coder)
{
    return Read(PictureSource::Bytes(bytes), coder);
}

}

/*
 * Patches the size fields in a picture's header in place and leaves the pixel data as it is, so
 * that a small file claims another size. Each format has its own walk to its fields. The put
 * helpers skip any write that would leave the array. The format's own check decides the result, so
 * bytes may already be changed when it returns false.
 */
#include "support/ClaimedSize.h"

#include <zlib.h>

namespace {

void put16(QByteArray& b, qsizetype at, quint32 v, bool big)
{
    if (at < 0 || at + 2 > b.size())
        return;
    b[at + (big ? 0 : 1)] = char(v >> 8);
    b[at + (big ? 1 : 0)] = char(v);
}

void put32(QByteArray& b, qsizetype at, quint32 v, bool big)
{
    if (at < 0 || at + 4 > b.size())
        return;
    for (int i = 0; i < 4; ++i)
        b[at + i] = char(v >> (big ? 8 * (3 - i) : 8 * i));
}

// The caller must make sure that at and at+1 lie inside the array; get32 needs four bytes.
quint32 get16(const QByteArray& b, qsizetype at, bool big)
{
    const quint32 x = quint8(b.at(at)), y = quint8(b.at(at + 1));
    return big ? (x << 8 | y) : (y << 8 | x);
}

quint32 get32(const QByteArray& b, qsizetype at, bool big)
{
    quint32 v = 0;
    for (int i = 0; i < 4; ++i)
        v |= quint32(quint8(b.at(at + i))) << (big ? 8 * (3 - i) : 8 * i);
    return v;
}

bool png(QByteArray& b, quint32 w, quint32 h)
{
    // After the 8-byte signature and the chunk's length, the type sits at 12, the width at 16 and
    // the height at 20. The CRC covers the type and the 13 data bytes (17 in all) and sits at 29,
    // so it is computed again after the patch.
    if (b.size() < 33 || b.mid(12, 4) != "IHDR")
        return false;
    put32(b, 16, w, true);
    put32(b, 20, h, true);
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(b.constData() + 12), 17);
    put32(b, 29, quint32(crc), true);
    return true;
}

bool jpeg(QByteArray& b, quint32 w, quint32 h)
{
    qsizetype at = 2;
    // Starts after the two-byte start marker and hops from segment to segment by each one's
    // big-endian length, which counts its own two bytes. The walk stops at a byte that is not
    // 0xff, or when fewer than 9 bytes remain.
    while (at + 9 <= b.size() && quint8(b.at(at)) == 0xff) {
        const int marker = quint8(b.at(at + 1));
        // C4, C8 and CC fall in the start-of-frame range but mark other segments. A frame header
        // has its precision at +4, then the height at +5 and the width at +7.
        const bool sof = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (sof) {
            put16(b, at + 5, h, true);
            put16(b, at + 7, w, true);
            return true;
        }
        at += 2 + get16(b, at + 2, true);
    }
    return false;
}

bool gif(QByteArray& b, quint32 w, quint32 h)
{
    if (b.size() < 13)
        return false;
    put16(b, 6, w, false);
    put16(b, 8, h, false);
    qsizetype at = 13;
    // Bit 0x80 of the packed byte marks a global colour table of 2 << n three-byte entries; n = 0
    // gives 6 bytes.
    if (quint8(b.at(10)) & 0x80)
        at += 3 * (2 << (quint8(b.at(10)) & 7));
    while (at < b.size()) {
        const int block = quint8(b.at(at));
        if (block == 0x2c) {
            put16(b, at + 5, w, false);
            put16(b, at + 7, h, false);
            return true;
        }
        // Anything before the first image other than an extension, the trailer for one, ends the
        // search. An extension is skipped past its label and its sub-blocks, up to the zero-length
        // one.
        if (block != 0x21)
            return false;
        at += 2;
        while (at < b.size() && b.at(at) != 0)
            at += 1 + quint8(b.at(at));
        ++at;
    }
    return false;
}

bool tiff(QByteArray& b, quint32 w, quint32 h)
{
    if (b.size() < 8)
        return false;
    // Only the first directory is rewritten. A type-3 entry gets a 16-bit value and any other type
    // gets 32 bits, both at the entry's value field (+8).
    const bool big = b.startsWith("MM");
    const quint32 ifd = get32(b, 4, big);
    if (qsizetype(ifd) + 2 > b.size())
        return false;
    const quint32 count = get16(b, ifd, big);
    int found = 0;
    for (quint32 i = 0; i < count; ++i) {
        const qsizetype e = ifd + 2 + 12 * i;
        if (e + 12 > b.size())
            return false;
        const quint32 tag = get16(b, e, big), type = get16(b, e + 2, big);
        if (tag != 256 && tag != 257)
            continue;
        const quint32 v = tag == 256 ? w : h;
        if (type == 3)
            put16(b, e + 8, v, big);
        else
            put32(b, e + 8, v, big);
        ++found;
    }
    return found == 2;
}

bool exr(QByteArray& b, quint32 w, quint32 h)
{
    int found = 0;
    for (const char* name : { "dataWindow", "displayWindow" }) {
        const QByteArray key = QByteArray(name) + '\0' + "box2i" + '\0';
        const qsizetype at = b.indexOf(key);
        if (at < 0)
            continue;
        // The value follows the key and its 4-byte size: xMin, yMin, xMax, yMax. The maximum is
        // inclusive, so xMin 0 with width 64 gives xMax 63.
        const qsizetype value = at + key.size() + 4;
        put32(b, value + 8, quint32(qint32(get32(b, value, false)) + qint32(w) - 1), false);
        put32(b, value + 12, quint32(qint32(get32(b, value + 4, false)) + qint32(h) - 1), false);
        ++found;
    }
    return found == 2;
}

bool jp2(QByteArray& b, quint32 w, quint32 h)
{
    const qsizetype siz = b.indexOf(QByteArray("\xff\x4f\xff\x51", 4));
    if (siz < 0)
        return false;
    // Xsiz and Ysiz (+8, +12) are measured from the origin, whose offsets are at +16 and +20, so
    // each becomes offset plus size. The JP2 ihdr box gives the height before the width; the
    // result is true whether or not the box is found.
    const quint32 x0 = get32(b, siz + 16, true), y0 = get32(b, siz + 20, true);
    put32(b, siz + 8, x0 + w, true);
    put32(b, siz + 12, y0 + h, true);
    const qsizetype ihdr = b.indexOf("ihdr");
    if (ihdr >= 0) {
        put32(b, ihdr + 4, h, true);
        put32(b, ihdr + 8, w, true);
    }
    return true;
}

}

bool RewriteClaimedSize(QByteArray& b, ImageEncoder::Format format, quint32 w, quint32 h)
{
    using F = ImageEncoder::Format;
    switch (format) {
    case F::Png:
        return png(b, w, h);
    case F::Jpeg:
        return jpeg(b, w, h);
    case F::Gif:
        return gif(b, w, h);
    case F::Bmp:
        put32(b, 18, w, false);
        put32(b, 22, h, false);
        return b.size() > 26;
    case F::Tiff:
        return tiff(b, w, h);
    case F::Psd:
        put32(b, 14, h, true);
        put32(b, 18, w, true);
        return b.startsWith("8BPS");
    case F::Sgi:
        put16(b, 6, w, true);
        put16(b, 8, h, true);
        return b.size() > 10;
    case F::Tga:
        put16(b, 12, w, false);
        put16(b, 14, h, false);
        return b.size() > 18;
    case F::Exr:
        return exr(b, w, h);
    case F::Jp2:
        return jp2(b, w, h);
    case F::Pdf:
        return false;
    }
    return false;
}

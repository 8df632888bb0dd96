/*
 * Builds small picture files, byte by byte, whose headers or streams ask a decoder for far more
 * work or memory than their size suggests: huge tile or precinct counts, endlessly growing LZW
 * strings, large metadata blocks, long runs of empty moves. The builders are grouped by format and
 * share the endian writers. Zeros go through deflated, so a large claimed size never needs its raw
 * bytes in memory. Each public function returns the whole file.
 */
#include "support/HostilePictures.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <algorithm>
#include <functional>
#include <vector>
#include <zlib.h>

#include "support/RepeatedScans.h"

namespace HostilePictures {

namespace {

// Writes the low `bytes` bytes of value, most significant first: bigEndian(0xff4f, 2) gives ff 4f.
// littleEndian writes them least significant first.
QByteArray bigEndian(quint32 value, int bytes)
{
    QByteArray out;
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char(value >> (8 * i)));
    return out;
}

QByteArray littleEndian(quint64 value, int bytes)
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out.append(char(value >> (8 * i)));
    return out;
}

// zlib's stream of bytes, made as it goes from a small buffer that the
// function fills: the whole input is never held.
QByteArray deflated(qint64 length, const std::function<void(char*, qint64 at, qint64 count)>& fill)
{
    z_stream stream {};
    deflateInit(&stream, Z_BEST_COMPRESSION);
    // The input is fed in chunks of 1 MiB. Every chunk but the last is compressed with Z_NO_FLUSH,
    // and the last with Z_FINISH. The inner loop keeps draining `out` while deflate fills it
    // completely, so no output is lost. A length of 0 finishes on the first pass.
    std::vector<char> in(1 << 20), out(1 << 20);
    QByteArray result;
    for (qint64 at = 0;;) {
        const qint64 count = std::min<qint64>(qint64(in.size()), length - at);
        fill(in.data(), at, count);
        at += count;
        stream.next_in = reinterpret_cast<Bytef*>(in.data());
        stream.avail_in = uInt(count);
        const int flush = at == length ? Z_FINISH : Z_NO_FLUSH;
        int status = Z_OK;
        do {
            stream.next_out = reinterpret_cast<Bytef*>(out.data());
            stream.avail_out = uInt(out.size());
            status = deflate(&stream, flush);
            result.append(out.data(), qsizetype(out.size() - stream.avail_out));
        } while (stream.avail_out == 0);
        // Only the finishing pass that reports the stream's end leaves the loop.
        if (flush == Z_FINISH && status == Z_STREAM_END)
            break;
    }
    deflateEnd(&stream);
    return result;
}

QByteArray deflatedZeros(qint64 length)
{
    return deflated(length, [](char* buffer, qint64, qint64 count) { std::fill_n(buffer, count, 0); });
}

QByteArray smallPicture(const char* format)
{
    QImage image(64, 40, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // If the writer fails, the buffer stays empty and so does the result.
    QImageWriter(&buffer, format).write(image);
    return bytes;
}

// ---- JPEG 2000

// A codestream's main header: SIZ for components of 8 bits, COD, QCD.
QByteArray jpeg2000Header(int width, int height, int tileSide, int components, int layers, int levels,
                          bool tinyPrecincts)
{
    QByteArray j2k = bigEndian(0xff4f, 2);
    // The SIZ length is 38 plus 3 per component, counting itself. The picture's and the tiles'
    // origins are zero.
    j2k += bigEndian(0xff51, 2) + bigEndian(quint32(38 + 3 * components), 2) + bigEndian(0, 2)
        + bigEndian(quint32(width), 4) + bigEndian(quint32(height), 4) + bigEndian(0, 4) + bigEndian(0, 4)
        + bigEndian(quint32(tileSide), 4) + bigEndian(quint32(tileSide), 4) + bigEndian(0, 4) + bigEndian(0, 4)
        + bigEndian(quint32(components), 2);
    for (int c = 0; c < components; ++c)
        j2k += QByteArray("\x07\x01\x01", 3);
    // Layer-resolution-component-position order, code-blocks of 64 x 64,
    // the reversible transform; precincts of 2 x 2 (exponents 1) at every
    // resolution when asked for.
    QByteArray cod = QByteArray(1, char(tinyPrecincts ? 1 : 0)) + QByteArray(1, '\0') + bigEndian(quint32(layers), 2)
        + QByteArray(1, '\0') + QByteArray(1, char(levels)) + QByteArray("\x04\x04\x00\x01", 4);
    // One precinct byte per resolution, levels + 1 in all. Lcod counts this body plus its own two
    // bytes.
    if (tinyPrecincts)
        cod += QByteArray(levels + 1, char(0x11));
    j2k += bigEndian(0xff52, 2) + bigEndian(quint32(cod.size() + 2), 2) + cod;
    // No quantization: an exponent for each sub-band.
    const QByteArray qcd = QByteArray(1, char(0x40)) + QByteArray(3 * levels + 1, char(0x48));
    j2k += bigEndian(0xff5c, 2) + bigEndian(quint32(qcd.size() + 2), 2) + qcd;
    return j2k;
}

// One tile-part of the tile index, holding data.
QByteArray jpeg2000Tile(int index, const QByteArray& data)
{
    // Psot counts the whole tile-part from its marker: 12 bytes of SOT, 2 of SOD, then the data,
    // hence 14 + size. The part is 0 of 1.
    return bigEndian(0xff90, 2) + bigEndian(10, 2) + bigEndian(quint32(index), 2)
        + bigEndian(quint32(14 + data.size()), 4) + QByteArray("\x00\x01", 2) + bigEndian(0xff93, 2) + data;
}

// ---- GIF

// Codes of a variable width, packed from the low bits up.
class CodeWriter {
public:
    void Put(int code, int width)
    {
        // Bits collect from the low end, and each full byte is moved out, so at most 7 bits wait
        // between calls and a 12-bit code cannot overflow the 64-bit store.
        m_bits |= quint64(code) << m_count;
        m_count += width;
        while (m_count >= 8) {
            m_bytes.append(char(m_bits & 0xff));
            m_bits >>= 8;
            m_count -= 8;
        }
    }
    QByteArray Finish()
    {
        // A last partial byte goes out with its high bits zero.
        if (m_count > 0)
            m_bytes.append(char(m_bits & 0xff));
        return m_bytes;
    }
    qsizetype Size() const { return m_bytes.size(); }

private:
    QByteArray m_bytes;
    quint64 m_bits = 0;
    int m_count = 0;
};

// ---- OpenEXR

QByteArray exrAttribute(const char* name, const char* type, const QByteArray& value)
{
    return QByteArray(name) + '\0' + QByteArray(type) + '\0' + littleEndian(quint32(value.size()), 4) + value;
}

QByteArray exrBox(int width, int height)
{
    return littleEndian(0, 4) + littleEndian(0, 4) + littleEndian(quint32(width - 1), 4)
        + littleEndian(quint32(height - 1), 4);
}

// The header of an OpenEXR file of halves in the channels named, and the
// attributes to add.
QByteArray exrHeader(int width, int height, const QList<QByteArray>& channels, char compression, bool tiled,
                     const QByteArray& extra = QByteArray())
{
    QByteArray list;
    // Each channel gets its name, pixel type 1, four zero bytes, then x and y sampling of 1; a
    // zero byte ends the list.
    for (const QByteArray& name : channels)
        list += name + '\0' + littleEndian(1, 4) + littleEndian(0, 4) + littleEndian(1, 4) + littleEndian(1, 4);
    list += '\0';
    // Version 2, with 0x200 added when the file is tiled.
    QByteArray header = littleEndian(20000630, 4) + littleEndian(tiled ? 0x202 : 2, 4);
    header += exrAttribute("channels", "chlist", list);
    header += exrAttribute("compression", "compression", QByteArray(1, compression));
    header += exrAttribute("dataWindow", "box2i", exrBox(width, height));
    header += exrAttribute("displayWindow", "box2i", exrBox(width, height));
    header += exrAttribute("lineOrder", "lineOrder", QByteArray(1, '\0'));
    header += exrAttribute("pixelAspectRatio", "float", littleEndian(0x3f800000, 4));
    header += exrAttribute("screenWindowCenter", "v2f", littleEndian(0, 8));
    header += exrAttribute("screenWindowWidth", "float", littleEndian(0x3f800000, 4));
    // Tiles 1 pixel wide and 64 high, with a mode byte of 0.
    if (tiled)
        header += exrAttribute("tiles", "tiledesc", littleEndian(1, 4) + littleEndian(64, 4) + QByteArray(1, '\0'));
    // Extra attributes follow the standard ones, and the final zero byte ends the header.
    return header + extra + '\0';
}

// Zip compression of zeros as OpenEXR writes it: its predictor makes the
// bytes after the first 128 each.
QByteArray exrZipOfZeros(qint64 length)
{
    return deflated(length, [](char* buffer, qint64 at, qint64 count) {
        std::fill_n(buffer, count, char(128));
        if (at == 0 && count > 0)
            buffer[0] = 0;
    });
}

// A scan-line file: the header, the offsets of its blocks of blockRows
// rows, each block's data the same.
QByteArray exrScanLines(const QByteArray& header, int height, int blockRows, const QByteArray& block)
{
    // Height 40 in blocks of 16 gives 3 blocks. The offset table of 3 × 8 bytes follows the
    // header, and each block's 4-byte first row and 4-byte size come before its data, so the
    // offsets step by 8 + block size.
    const int blocks = (height + blockRows - 1) / blockRows;
    QByteArray file = header;
    const quint64 first = quint64(file.size()) + 8 * quint64(blocks);
    const quint64 each = 8 + quint64(block.size());
    for (int i = 0; i < blocks; ++i)
        file += littleEndian(first + quint64(i) * each, 8);
    for (int i = 0; i < blocks; ++i)
        file += littleEndian(quint32(i * blockRows), 4) + littleEndian(quint32(block.size()), 4) + block;
    return file;
}

// ---- TIFF

struct TiffEntry {
    quint16 tag;
    quint16 type; // 1 byte, 3 short, 4 long
    quint32 count;
    QByteArray values; // little-endian, count of them
};

QByteArray tiffShort(quint32 v) { return littleEndian(v, 2); }
QByteArray tiffLong(quint32 v) { return littleEndian(v, 4); }

// A little-endian TIFF of the data (at offset 8) and one directory; values
// of more than four bytes follow the data.
QByteArray tiffFile(const QByteArray& data, std::vector<TiffEntry> entries)
{
    // Little-endian header. The directory offset at 4 is a placeholder, patched at the end once
    // the directory's place is known.
    QByteArray file = "II*" + QByteArray(1, '\0') + tiffLong(0) + data;
    // A directory's entries must come in rising tag order.
    std::sort(entries.begin(), entries.end(), [](const TiffEntry& a, const TiffEntry& b) { return a.tag < b.tag; });
    std::vector<quint32> places;
    for (const TiffEntry& e : entries) {
        if (e.values.size() > 4) {
            // Values of more than four bytes go after the data at even offsets, and the directory
            // too starts on an even offset. Shorter values sit in the entry itself, padded with
            // zeros to four bytes.
            if (file.size() % 2)
                file += '\0';
            places.push_back(quint32(file.size()));
            file += e.values;
        } else {
            places.push_back(0);
        }
    }
    if (file.size() % 2)
        file += '\0';
    const quint32 directory = quint32(file.size());
    file += tiffShort(quint32(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        const TiffEntry& e = entries[i];
        file += tiffShort(e.tag) + tiffShort(e.type) + tiffLong(e.count);
        file += e.values.size() > 4 ? tiffLong(places[i]) : e.values.leftJustified(4, '\0');
    }
    file += tiffLong(0);
    file.replace(4, 4, tiffLong(directory));
    return file;
}

TiffEntry shortEntry(quint16 tag, quint32 value) { return { tag, 3, 1, tiffShort(value) }; }
TiffEntry longEntry(quint16 tag, quint32 value) { return { tag, 4, 1, tiffLong(value) }; }

// The same long n times.
TiffEntry longsEntry(quint16 tag, quint32 value, quint32 n)
{
    // With n = 3 this is 12 bytes, so tiffFile stores them outside the entry.
    return { tag, 4, n, tiffLong(value).repeated(n) };
}

// A 64 x 40 grey strip at offset 8, and the entries that describe it.
std::vector<TiffEntry> smallGreyStrip(QByteArray* data)
{
    *data = QByteArray(64 * 40, char(0x80));
    // The strip holds one byte per pixel, 2560 in all, at offset 8.
    return { longEntry(256, 64), longEntry(257, 40), shortEntry(258, 8), shortEntry(259, 1), shortEntry(262, 1),
             longEntry(273, 8), shortEntry(277, 1), longEntry(278, 40), longEntry(279, quint32(data->size())) };
}

}

QByteArray Jpeg2000TinyPrecincts(int width, int height, int levels)
{
    // One tile covers the whole picture, with one component and one layer. Every one of the levels
    // + 1 resolutions is cut into 2 × 2 precincts, yet the tile holds no data: 4096 × 4096 has
    // 2048 × 2048, over four million precincts, at full resolution alone. EOC ends the stream.
    return jpeg2000Header(width, height, std::max(width, height), 1, 1, levels, true) + jpeg2000Tile(0, QByteArray())
        + bigEndian(0xffd9, 2);
}

QByteArray Jpeg2000TilesAndLayers(int width, int height, int tileSide, int components, int layers, int packetBytes)
{
    QByteArray j2k = jpeg2000Header(width, height, tileSide, components, layers, 0, false);
    // Tiles across times tiles down, each rounded up: 1000 × 600 in tiles of 256 gives 4 × 3 = 12.
    const int tiles = ((width + tileSide - 1) / tileSide) * ((height + tileSide - 1) / tileSide);
    // Each byte of zeros is an empty packet.
    const QByteArray packets(packetBytes, '\0');
    for (int t = 0; t < tiles; ++t)
        j2k += jpeg2000Tile(t, packets);
    return j2k + bigEndian(0xffd9, 2);
}

QByteArray GifOfEndlessCodes(int kilobytes)
{
    // Two colours: codes of 3 bits to begin with, clear 4, end 5.
    constexpr int kClear = 4, kEnd = 5, kFirst = 6, kMost = 4096;
    // kMost is the size of a full 12-bit code table, so each run between clears fills it.
    CodeWriter codes;
    // Runs repeat until the packed codes reach kilobytes × 1024 bytes. Within a run the strings
    // grow by one pixel each, from 1 up to 4091, so a single run decodes to 4091 × 4092 / 2 =
    // 8,370,186 pixels for a 64 × 40 picture.
    while (codes.Size() < qsizetype(kilobytes) * 1024) {
        // A clear is written at the width in force: 3 bits before any code, 12 after a full run.
        codes.Put(kClear, codes.Size() == 0 ? 3 : 12);
        int width = 3;
        codes.Put(0, width);
        // Each code is the one about to be made: the last string and its
        // first pixel, one longer than the last.
        for (int next = kFirst; next < kMost; ++next) {
            codes.Put(next, width);
            // The width grows once the next code needs another bit. After code 7, 8 = 1 << 3, so
            // codes from 8 take 4 bits, and codes from 2048 on take 12.
            if (next + 1 == (1 << width) && width < 12)
                ++width;
        }
    }
    codes.Put(kEnd, 12);
    const QByteArray data = codes.Finish();
    // A 64 × 40 screen whose packed byte 0x80 announces a global table of two colours.
    QByteArray gif = "GIF89a" + littleEndian(64, 2) + littleEndian(40, 2) + QByteArray("\x80\x00\x00", 3)
        + QByteArray("\x00\x00\x00\xff\xff\xff", 6);
    gif += ',' + littleEndian(0, 2) + littleEndian(0, 2) + littleEndian(64, 2) + littleEndian(40, 2) + '\0';
    // The minimum code size of 2 gives clear 4 and end 5.
    gif += char(2);
    // The data goes in sub-blocks of at most 255 bytes, each preceded by its length; a zero block
    // and the ';' trailer close the file.
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        gif += char(block.size()) + block;
    }
    return gif + '\0' + ';';
}

QByteArray ExrOfManyChannels(int width, int height, int channels)
{
    QList<QByteArray> names;
    for (int c = 0; c < channels; ++c)
        names << "c" + QByteArray::number(c).rightJustified(5, '0');
    // One block of 16 rows of every channel, the same for every block.
    const QByteArray block = exrZipOfZeros(qint64(16) * width * channels * 2);
    return exrScanLines(exrHeader(width, height, names, 3, false), height, 16, block);
}

QByteArray ExrOfTinyTiles(int width, int height)
{
    const QByteArray header = exrHeader(width, height, { "Y" }, 3, true);
    const QByteArray tile = exrZipOfZeros(64 * 2);
    // One tile per column: 1000 × 130 gives 1000 × 3 = 3000 tiles.
    const int across = width, down = (height + 63) / 64;
    QByteArray file = header;
    // Each tile costs 8 bytes in the offset table, 20 of tile header (x, y, two 4-byte levels,
    // size) and its data.
    file.reserve(header.size() + qsizetype(across) * down * (28 + tile.size()));
    const quint64 first = quint64(header.size()) + 8 * quint64(across) * quint64(down);
    const quint64 each = 20 + quint64(tile.size());
    for (quint64 i = 0; i < quint64(across) * quint64(down); ++i)
        file += littleEndian(first + i * each, 8);
    for (int y = 0; y < down; ++y) {
        for (int x = 0; x < across; ++x)
            file += littleEndian(quint32(x), 4) + littleEndian(quint32(y), 4) + littleEndian(0, 8)
                + littleEndian(quint32(tile.size()), 4) + tile;
    }
    return file;
}

QByteArray ExrWithComment(qint64 commentBytes)
{
    const QByteArray comment = exrAttribute("comments", "string", QByteArray(qsizetype(commentBytes), 'x'));
    const QByteArray header = exrHeader(64, 40, { "B", "G", "R" }, 3, false, comment);
    return exrScanLines(header, 40, 16, exrZipOfZeros(16 * 64 * 3 * 2));
}

QByteArray TiffOfTinyTiles(int width, int height)
{
    // One 1 × 1 tile per pixel. Every offset points at the single data byte at 8 and every count
    // is 1, so the two arrays grow the file by 8 bytes per pixel while the data stays one byte:
    // 1000 × 1000 gives 8,000,000 bytes of arrays.
    const quint32 tiles = quint32(width) * quint32(height);
    return tiffFile(QByteArray(1, char(0x80)),
                    { longEntry(256, quint32(width)), longEntry(257, quint32(height)), shortEntry(258, 8),
                      shortEntry(259, 1), shortEntry(262, 1), shortEntry(277, 1), longEntry(322, 1), longEntry(323, 1),
                      longsEntry(324, 8, tiles), longsEntry(325, 1, tiles) });
}

QByteArray TiffOfJpegStrips(int width, int rows, int strips, int scans)
{
    // Grey progressive JPEG has six scans of its own.
    const QByteArray jpeg = WithLastScanRepeated(ProgressiveJpeg(width, rows, true), std::max(0, scans - 6));
    // Every strip points at the one JPEG at offset 8, with its size, in a picture rows × strips
    // high, so the same JPEG stands for each strip.
    return tiffFile(jpeg, { longEntry(256, quint32(width)), longEntry(257, quint32(rows) * quint32(strips)),
                            shortEntry(258, 8), shortEntry(259, 7), shortEntry(262, 1), shortEntry(277, 1),
                            longEntry(278, quint32(rows)), longsEntry(273, 8, quint32(strips)),
                            longsEntry(279, quint32(jpeg.size()), quint32(strips)) });
}

QByteArray TiffOfOneDeflateStrip(int width, int height)
{
    // Four 16-bit samples per pixel, 8 bytes of zeros each, in one strip: 4096 × 4096 gives 128
    // MiB before compression.
    const QByteArray strip = deflatedZeros(qint64(width) * height * 8);
    return tiffFile(strip, { longEntry(256, quint32(width)), longEntry(257, quint32(height)),
                             { 258, 3, 4, tiffShort(16).repeated(4) }, shortEntry(259, 8), shortEntry(262, 2),
                             longEntry(273, 8), shortEntry(277, 4), longEntry(278, quint32(height)),
                             longEntry(279, quint32(strip.size())), shortEntry(338, 2) });
}

QByteArray TiffWithXmp(qint64 xmpBytes)
{
    QByteArray data;
    std::vector<TiffEntry> entries = smallGreyStrip(&data);
    // Type 1, counting xmpBytes bytes of spaces; being longer than four bytes, they are stored
    // after the strip.
    entries.push_back({ 700, 1, quint32(xmpBytes), QByteArray(qsizetype(xmpBytes), ' ') });
    return tiffFile(data, entries);
}

QByteArray BmpOfEmptyMoves(int megabytes)
{
    // A move by (0, 0), again and again, then the end of the picture.
    const QByteArray pixels = QByteArray("\x00\x02\x00\x00", 4).repeated(qsizetype(megabytes) * 256 * 1024)
        + QByteArray("\x00\x01", 2);
    // A 14-byte file header, a 40-byte info header and 256 palette entries of 4 bytes put the
    // pixels at 1078.
    const quint32 start = 14 + 40 + 256 * 4;
    QByteArray bmp = "BM" + littleEndian(start + quint32(pixels.size()), 4) + littleEndian(0, 4)
        + littleEndian(start, 4);
    // 64 × 40, one plane of 8 bits, compression 1 for the run-length escapes the pixels use, 256
    // colours.
    bmp += littleEndian(40, 4) + littleEndian(64, 4) + littleEndian(40, 4) + littleEndian(1, 2) + littleEndian(8, 2)
        + littleEndian(1, 4) + littleEndian(quint32(pixels.size()), 4) + littleEndian(2835, 4)
        + littleEndian(2835, 4) + littleEndian(256, 4) + littleEndian(0, 4);
    for (int i = 0; i < 256; ++i)
        bmp += littleEndian(quint32(i * 0x010101), 4);
    return bmp + pixels;
}

QByteArray JpegWithComments(qint64 commentBytes)
{
    const QByteArray jpeg = smallPicture("jpeg");
    // Each segment is a comment marker, the largest length 0xffff (which counts its own two bytes)
    // and 65533 bytes, 65537 in all. The count rounds up, so 100000 comment bytes give 2 segments,
    // put right after the start marker.
    const QByteArray segment = bigEndian(0xfffe, 2) + bigEndian(0xffff, 2) + QByteArray(0xffff - 2, 'x');
    return jpeg.left(2) + segment.repeated(qsizetype((commentBytes + segment.size() - 1) / segment.size()))
        + jpeg.mid(2);
}

QByteArray PsdWithResources(qint64 resourceBytes)
{
    // RGB of 8 bits; one resource block of resourceBytes; the channels
    // uncompressed.
    QByteArray psd = "8BPS" + bigEndian(1, 2) + QByteArray(6, '\0') + bigEndian(3, 2) + bigEndian(40, 4)
        + bigEndian(64, 4) + bigEndian(8, 2) + bigEndian(3, 2);
    psd += bigEndian(0, 4);
    // Odd data is padded to even, 5 to 6. The section length covers 8BIM, the id, the empty
    // two-byte name, the size and the data: 12 + data.
    const qint64 data = resourceBytes + (resourceBytes % 2);
    psd += bigEndian(quint32(12 + data), 4) + "8BIM" + bigEndian(4000, 2) + QByteArray(2, '\0')
        + bigEndian(quint32(resourceBytes), 4) + QByteArray(qsizetype(data), '\0');
    psd += bigEndian(0, 4);
    // After the empty layer section, compression 0 marks the raw planes, 64 × 40 bytes for each of
    // the three channels.
    return psd + bigEndian(0, 2) + QByteArray(64 * 40 * 3, char(0x80));
}

}

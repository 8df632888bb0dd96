/*
 * Decodes an SGI picture into a reduced image, one row at a time. readHeader checks the header,
 * Rows fetches one channel's row either at its fixed offset or through the run-length table, and
 * Decode turns each sample into 8 bits and hands every pixel to a BlockAverage that reduces the
 * picture as rows arrive. Decode asks for the file's rows from the last to the first, so that the
 * picture comes out top down. Any read or format failure ends the decode with no image in the
 * Result.
 */
#include "desktop/SgiDecoder.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "desktop/BlockAverage.h"
#include "desktop/PictureLimits.h"

namespace SgiDecoder {

namespace {

// Plain samples and the run-length table both start right after the header.
constexpr qint64 kHeaderBytes = 512;

// Numbers in the file are big-endian: bytes 0x01 0x02 give 258.
quint32 be16(const uchar* p) { return quint32(p[0]) << 8 | p[1]; }
quint32 be32(const uchar* p) { return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3]; }

struct Header {
    bool rle;
    int bytesPerSample; // 1 or 2
    qint64 width, height;
    int channels; // 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA
};

std::optional<Header> readHeader(const PictureSource& file)
{
    const QByteArray bytes = file.ReadAt(0, kHeaderBytes);
    if (bytes.size() != kHeaderBytes)
        return std::nullopt;
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    Header h;
    // Only magic 474, storage 0 or 1, one or two bytes a sample, dimension 1 to 3 and 1 to 4
    // channels pass; a zero width or height passes here and is refused in Decode.
    const quint32 magic = be16(p), storage = p[2], bpc = p[3], dimension = be16(p + 4);
    h.width = be16(p + 6);
    h.height = be16(p + 8);
    h.channels = int(be16(p + 10));
    h.rle = storage == 1;
    h.bytesPerSample = int(bpc);
    if (magic != 474 || storage > 1 || bpc < 1 || bpc > 2 || dimension < 1 || dimension > 3 || h.channels < 1
        || h.channels > 4)
        return std::nullopt;
    return h;
}

// One row of one channel, as samples (high byte first for two bytes).
class Rows {
public:
    // m_h is a reference, so the Header must outlive the Rows; m_row holds one row of one channel.
    Rows(const PictureSource& file, const Header& h) : m_file(file), m_h(h), m_row(size_t(h.width * h.bytesPerSample))
    {
    }

    // Reads the run-length encoded rows' table (start and length of each).
    bool readTable()
    {
        if (!m_h.rle)
            return true;
        // The table holds all the starts, then all the lengths, 4 bytes each: 100 rows of 3
        // channels take 300 starts, 300 lengths, 2400 bytes.
        const qint64 count = m_h.height * m_h.channels;
        const QByteArray table = m_file.ReadAt(kHeaderBytes, 8 * count);
        if (table.size() != 8 * count)
            return false;
        const auto* p = reinterpret_cast<const uchar*>(table.constData());
        m_starts.resize(size_t(count));
        m_lengths.resize(size_t(count));
        for (qint64 i = 0; i < count; ++i) {
            m_starts[size_t(i)] = be32(p + 4 * i);
            m_lengths[size_t(i)] = be32(p + 4 * (count + i));
        }
        return true;
    }

    // The samples of the file's row fileRow (bottom row 0) of channel c.
    const uchar* row(qint64 fileRow, int channel)
    {
        const qint64 rowBytes = m_h.width * m_h.bytesPerSample;
        if (!m_h.rle) {
            // Each channel's rows lie together: width 10 at one byte, height 4, channel 1, row 2
            // starts at 512 + 6 * 10 = 572.
            const qint64 at = kHeaderBytes + (qint64(channel) * m_h.height + fileRow) * rowBytes;
            return m_file.ReadAt(at, reinterpret_cast<char*>(m_row.data()), rowBytes) == rowBytes ? m_row.data()
                                                                                                  : nullptr;
        }
        // The same channel-major order as the table.
        const size_t i = size_t(qint64(channel) * m_h.height + fileRow);
        const qint64 length = m_lengths[i];
        // A row's runs take at most a count per 127 samples and an end
        // beyond the samples themselves.
        if (length > 2 * rowBytes + 4 * m_h.bytesPerSample)
            return nullptr;
        m_packed.resize(size_t(length));
        if (m_file.ReadAt(m_starts[i], reinterpret_cast<char*>(m_packed.data()), length) != length)
            return nullptr;
        // The pointer is to m_row, overwritten by the next call.
        return unpack() ? m_row.data() : nullptr;
    }

private:
    // Runs: a count (a sample's size) whose high bit says whether the
    // samples that follow are copied as they are, or the one sample that
    // follows is repeated; a count of 0 ends the row.
    bool unpack()
    {
        const int b = m_h.bytesPerSample;
        // Counts and samples are both units of b bytes; a stray last byte of a two-byte row is
        // ignored.
        const size_t units = m_packed.size() / size_t(b);
        const size_t samples = size_t(m_h.width);
        size_t in = 0, out = 0;
        // Zeroed so that samples no run reaches are 0, not the previous row's.
        std::fill(m_row.begin(), m_row.end(), 0);
        const auto unit = [&](size_t index) {
            const uchar* p = m_packed.data() + index * size_t(b);
            return b == 1 ? quint32(p[0]) : be16(p);
        };
        const auto put = [&](quint32 value) {
            uchar* q = m_row.data() + out * size_t(b);
            if (b == 1) {
                q[0] = uchar(value);
            } else {
                q[0] = uchar(value >> 8);
                q[1] = uchar(value);
            }
            ++out;
        };
        while (in < units) {
            // Only the low byte counts: 0x83 copies the next 3 units, 0x05 repeats the next unit 5
            // times.
            const quint32 count = unit(in++) & 0xffff;
            const quint32 run = count & 0x7f;
            if (run == 0)
                return true;
            // A run that would go past the row fails the whole row rather than being cut.
            if (out + run > samples)
                return false;
            if (count & 0x80) {
                if (in + run > units)
                    return false;
                for (quint32 k = 0; k < run; ++k)
                    put(unit(in++));
            } else {
                if (in >= units)
                    return false;
                const quint32 value = unit(in++);
                for (quint32 k = 0; k < run; ++k)
                    put(value);
            }
        }
        // Units running out without a 0 count still succeed, the rest of the row left 0.
        return true;
    }

    const PictureSource& m_file;
    const Header& m_h;
    std::vector<uchar> m_row;
    std::vector<uchar> m_packed;
    std::vector<quint32> m_starts;
    std::vector<quint32> m_lengths;
};

}

ImageDecoder::Result Decode(const PictureSource& file, const QSize& atLeast, const ReadStop& stop)
{
    ImageDecoder::Result result;
    const std::optional<Header> h = readHeader(file);
    // A failed header or a zero side gives the Result as default-made.
    if (!h || h->width == 0 || h->height == 0)
        return result;
    // The size is set first, so that a TooLarge result still reports it.
    result.size = QSize(int(h->width), int(h->height));
    if (!PictureLimits::Allowed(h->width, h->height)) {
        result.status = ImageDecoder::Status::TooLarge;
        return result;
    }
    Rows rows(file, *h);
    if (!rows.readTable())
        return result;
    const bool alpha = h->channels == 2 || h->channels == 4;
    // If the averager cannot be made for this size and factor, there is no picture.
    BlockAverage average(h->width, h->height, BlockAverage::FactorFor(h->width, h->height, atLeast), alpha);
    if (!average.valid())
        return result;
    // Each channel's row as 8 bits.
    std::vector<std::vector<uchar>> channels(size_t(h->channels), std::vector<uchar>(size_t(h->width)));
    const int b = h->bytesPerSample;
    for (qint64 y = 0; y < h->height; ++y) {
        // Checked once a row, before any of its channels are read.
        if (stop.Requested())
            return result;
        // The file's rows go from the bottom up.
        const qint64 fileRow = h->height - 1 - y;
        for (int c = 0; c < h->channels; ++c) {
            const uchar* samples = rows.row(fileRow, c);
            if (!samples)
                return result;
            std::vector<uchar>& out = channels[size_t(c)];
            for (qint64 x = 0; x < h->width; ++x)
                out[size_t(x)] = b == 1 ? samples[x] : uchar((be16(samples + 2 * x) + 128) / 257);
        }
        for (qint64 x = 0; x < h->width; ++x) {
            const size_t i = size_t(x);
            // Grey pictures repeat channel 0 as red, green and blue; without alpha, 255 makes
            // every pixel opaque.
            if (h->channels <= 2)
                average.add(x, channels[0][i], channels[0][i], channels[0][i], alpha ? channels[1][i] : 255);
            else
                average.add(x, channels[0][i], channels[1][i], channels[2][i], alpha ? channels[3][i] : 255);
        }
        // Every row is added in full before it is ended.
        average.endRow();
    }
    result.image = average.image();
    // A null image leaves the status at its default.
    if (!result.image.isNull())
        result.status = ImageDecoder::Status::Read;
    return result;
}

}

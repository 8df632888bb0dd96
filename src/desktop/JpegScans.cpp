#include "desktop/JpegScans.h"

#include <QByteArray>
#include <cstring>
#include <vector>

#include "desktop/PictureLimits.h"

namespace JpegScans {

namespace {

// The file read forwards in chunks.
class Reader {
public:
    explicit Reader(const PictureSource& file) : m_file(file) { }

    // The byte at the reading position, then past it; -1 at the end.
    int next()
    {
        if (m_at == m_chunk.size() && !fill())
            return -1;
        return uchar(m_chunk[m_at++]);
    }
    // Moves on to the next 0xFF byte (past it); false at the end.
    bool pastNextFF()
    {
        for (;;) {
            const char* from = m_chunk.constData() + m_at;
            if (const void* ff = std::memchr(from, 0xff, size_t(m_chunk.size() - m_at))) {
                m_at += static_cast<const char*>(ff) - from + 1;
                return true;
            }
            m_at = m_chunk.size();
            if (!fill())
                return false;
        }
    }
    // Reads length bytes; false when the file ends first.
    bool read(qint64 length, QByteArray* bytes)
    {
        bytes->clear();
        while (bytes->size() < length) {
            if (m_at == m_chunk.size() && !fill())
                return false;
            const qint64 n = std::min<qint64>(length - bytes->size(), m_chunk.size() - m_at);
            bytes->append(m_chunk.constData() + m_at, qsizetype(n));
            m_at += n;
        }
        return true;
    }
    // Skips length bytes; false when the file ends first.
    bool skip(qint64 length)
    {
        const qint64 inChunk = std::min<qint64>(length, m_chunk.size() - m_at);
        m_at += inChunk;
        length -= inChunk;
        if (length == 0)
            return true;
        m_offset += length;
        return m_offset <= m_file.Size();
    }

private:
    bool fill()
    {
        constexpr qint64 kChunk = 64 * 1024;
        m_chunk = m_file.ReadAt(m_offset, kChunk);
        m_offset += m_chunk.size();
        m_at = 0;
        return !m_chunk.isEmpty();
    }

    const PictureSource& m_file;
    qint64 m_offset = 0;
    QByteArray m_chunk;
    qint64 m_at = 0;
};

struct Component {
    int id;
    int h, v; // sampling factors, 1..4
};

// The frame (SOFn) as the scans need it.
struct Frame {
    qint64 width = 0, height = 0;
    int hMax = 1, vMax = 1;
    std::vector<Component> components;

    qint64 ceilDiv(qint64 a, qint64 b) const { return (a + b - 1) / b; }

    bool read(const QByteArray& s)
    {
        if (s.size() < 6)
            return false;
        const auto* p = reinterpret_cast<const uchar*>(s.constData());
        height = p[1] << 8 | p[2];
        width = p[3] << 8 | p[4];
        const int count = p[5];
        if (s.size() < 6 + 3 * count)
            return false;
        for (int i = 0; i < count; ++i) {
            const Component c { p[6 + 3 * i], p[7 + 3 * i] >> 4, p[7 + 3 * i] & 15 };
            if (c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4)
                return false;
            hMax = std::max(hMax, c.h);
            vMax = std::max(vMax, c.v);
            components.push_back(c);
        }
        return !components.empty();
    }

    const Component* named(int id) const
    {
        for (const Component& c : components) {
            if (c.id == id)
                return &c;
        }
        return nullptr;
    }

    // The blocks a scan (an SOS segment) visits: of its one component
    // alone, or of every MCU, each holding h x v blocks of each of its
    // components.
    qint64 blocksOf(const QByteArray& s) const
    {
        if (s.isEmpty())
            return 0;
        const auto* p = reinterpret_cast<const uchar*>(s.constData());
        const int count = p[0];
        if (count < 1 || s.size() < 1 + 2 * count)
            return 0;
        if (count == 1) {
            const Component* c = named(p[1]);
            if (!c)
                return 0;
            return ceilDiv(ceilDiv(width * c->h, hMax), 8) * ceilDiv(ceilDiv(height * c->v, vMax), 8);
        }
        const qint64 mcus = ceilDiv(width, 8 * hMax) * ceilDiv(height, 8 * vMax);
        qint64 perMcu = 0;
        for (int i = 0; i < count; ++i) {
            if (const Component* c = named(p[1 + 2 * i]))
                perMcu += c->h * c->v;
        }
        return mcus * perMcu;
    }
};

bool isFrame(int marker)
{
    // SOF0..SOF15 but DHT (C4), JPG (C8) and DAC (CC).
    return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

}

bool WithinLimits(const PictureSource& file)
{
    Reader in(file);
    if (in.next() != 0xff || in.next() != 0xd8)
        return true;
    Frame frame;
    bool framed = false;
    int scans = 0;
    qint64 blocks = 0;
    QByteArray segment;
    // Marker after marker, as libjpeg finds them: whatever lies between a
    // segment (or a scan's coded data) and the next marker is passed over.
    // Coded data holds 0xFF only before 0x00 (a stuffed byte) or a restart
    // marker, which belong to the scan.
    while (in.pastNextFF()) {
        int marker = in.next();
        while (marker == 0xff) // fill bytes
            marker = in.next();
        if (marker < 0 || marker == 0xd9) // the end of the file, or EOI
            return true;
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8))
            continue;
        const int high = in.next(), low = in.next();
        if (high < 0 || low < 0)
            return true;
        const qint64 length = qint64(high) << 8 | low;
        if (length < 2)
            return true;
        if (isFrame(marker) || marker == 0xda) {
            if (!in.read(length - 2, &segment))
                return true;
        } else {
            if (!in.skip(length - 2))
                return true;
            continue;
        }
        if (isFrame(marker)) {
            if (framed || !frame.read(segment))
                return true; // libjpeg refuses a second frame, or a bad one
            framed = true;
            continue;
        }
        if (!framed)
            return true; // libjpeg refuses a scan before the frame
        ++scans;
        blocks += frame.blocksOf(segment);
        if (scans > PictureLimits::MaxJpegScans || blocks > PictureLimits::MaxJpegScanBlocks)
            return false;
    }
    return true;
}

}

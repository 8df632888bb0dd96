#include "desktop/PdfEncoder.h"

#include <vector>
#include <zlib.h>

namespace {

bool fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

// The picture's rows, packed, through zlib's deflate at its default level:
// on screen pictures (flat areas, text) it is as small as the PNG-style
// row predictors make it, and faster.
bool deflateRows(const QImage& rgb, QByteArray* compressed)
{
    z_stream stream {};
    if (deflateInit(&stream, Z_DEFAULT_COMPRESSION) != Z_OK)
        return false;
    const size_t rowBytes = size_t(rgb.width()) * 3;
    std::vector<unsigned char> buffer(size_t(1) << 16);
    bool done = true;
    for (int y = 0; y <= rgb.height() && done; ++y) {
        const bool last = y == rgb.height();
        stream.next_in = last ? nullptr : const_cast<Bytef*>(rgb.constScanLine(y));
        stream.avail_in = last ? 0 : uInt(rowBytes);
        int status = Z_OK;
        do {
            stream.next_out = buffer.data();
            stream.avail_out = uInt(buffer.size());
            status = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            if (status == Z_STREAM_ERROR) {
                done = false;
                break;
            }
            compressed->append(reinterpret_cast<const char*>(buffer.data()),
                               qsizetype(buffer.size() - stream.avail_out));
        } while (stream.avail_out == 0 || (last && status != Z_STREAM_END));
    }
    deflateEnd(&stream);
    return done;
}

// The file, object by object; remembers where each object starts for the
// cross-reference table.
class PdfFile {
public:
    PdfFile()
    {
        // A comment of bytes above 127 after the header marks the file as
        // binary for programs that guess.
        m_bytes = QByteArrayLiteral("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    }

    void BeginObject(int number)
    {
        m_offsets.resize(size_t(number));
        m_offsets[size_t(number) - 1] = m_bytes.size();
        m_bytes += QByteArray::number(number) + " 0 obj\n";
    }
    void Append(const QByteArray& text) { m_bytes += text; }
    void EndObject() { m_bytes += "endobj\n"; }

    // A stream object: its dictionary entries (without Length), then the data.
    void StreamObject(int number, const QByteArray& entries, const QByteArray& data)
    {
        BeginObject(number);
        const QByteArray length = "/Length " + QByteArray::number(data.size());
        m_bytes += "<< " + (entries.isEmpty() ? length : entries + ' ' + length) + " >>\nstream\n";
        m_bytes += data;
        m_bytes += "\nendstream\n";
        EndObject();
    }

    // The cross-reference table and the trailer; the finished file.
    QByteArray Finish(int root)
    {
        const qsizetype table = m_bytes.size();
        const int count = int(m_offsets.size()) + 1;
        m_bytes += "xref\n0 " + QByteArray::number(count) + "\n";
        // Every entry is exactly 20 bytes, its line end included.
        m_bytes += "0000000000 65535 f \n";
        for (const qsizetype offset : m_offsets)
            m_bytes += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
        m_bytes += "trailer\n<< /Size " + QByteArray::number(count) + " /Root " + QByteArray::number(root)
            + " 0 R >>\nstartxref\n" + QByteArray::number(table) + "\n%%EOF\n";
        return m_bytes;
    }

private:
    QByteArray m_bytes;
    std::vector<qsizetype> m_offsets;
};

} // namespace

bool PdfEncoder::Encode(const QImage& picture, QByteArray* bytes, QString* error)
{
    if (picture.isNull())
        return fail(error, QStringLiteral("there is no picture to encode"));
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull())
        return fail(error, QStringLiteral("the picture is too large to encode"));
    QByteArray samples;
    if (!deflateRows(rgb, &samples))
        return fail(error, QStringLiteral("the PDF picture could not be compressed"));

    const QByteArray width = QByteArray::number(rgb.width());
    const QByteArray height = QByteArray::number(rgb.height());
    PdfFile file;
    file.BeginObject(1);
    file.Append("<< /Type /Catalog /Pages 2 0 R >>\n");
    file.EndObject();
    file.BeginObject(2);
    file.Append("<< /Type /Pages /Kids [3 0 R] /Count 1 >>\n");
    file.EndObject();
    file.BeginObject(3);
    file.Append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + width + ' ' + height
                + "] /Resources << /XObject << /Im0 4 0 R >> >> /Contents 5 0 R >>\n");
    file.EndObject();
    file.StreamObject(4,
                      "/Type /XObject /Subtype /Image /Width " + width + " /Height " + height
                          + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode",
                      samples);
    // The picture's unit square scaled to the page.
    file.StreamObject(5, QByteArray(), "q " + width + " 0 0 " + height + " 0 0 cm /Im0 Do Q");
    *bytes = file.Finish(1);
    return true;
}

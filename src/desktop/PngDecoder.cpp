#include "desktop/PngDecoder.h"

#include <png.h>

#include <QImage>
#include <climits>
#include <csetjmp>
#include <vector>

#include "desktop/BlockAverage.h"
#include "desktop/PictureLimits.h"

namespace PngDecoder {

namespace {

void readDevice(png_structp png, png_bytep data, png_size_t length)
{
    auto* device = static_cast<QIODevice*>(png_get_io_ptr(png));
    png_size_t done = 0;
    while (done < length) {
        const qint64 n = device->read(reinterpret_cast<char*>(data) + done, qint64(length - done));
        if (n <= 0)
            png_error(png, "the file ends early");
        done += png_size_t(n);
    }
}

void failed(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void quiet(png_structp, png_const_charp) { }

class Reader {
public:
    Reader() : m_png(png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, failed, quiet))
    {
        if (m_png)
            m_info = png_create_info_struct(m_png);
    }
    ~Reader() { png_destroy_read_struct(&m_png, m_info ? &m_info : nullptr, nullptr); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    bool valid() const { return m_png && m_info; }
    png_structp png() const { return m_png; }
    png_infop info() const { return m_info; }

private:
    png_structp m_png;
    png_infop m_info = nullptr;
};

// Reads the header and sets up every kind of PNG to be read as 8-bit RGBA;
// false on an error. libpng's errors return through longjmp: nothing in
// this frame needs its destructor run.
bool readHeader(const Reader& reader, png_uint_32* width, png_uint_32* height, int* colour, bool* alpha,
                bool* interlaced)
{
    if (setjmp(png_jmpbuf(reader.png())))
        return false;
    png_read_info(reader.png(), reader.info());
    int depth = 0, interlace = 0;
    png_get_IHDR(reader.png(), reader.info(), width, height, &depth, colour, &interlace, nullptr, nullptr);
    if (*width == 0 || *height == 0 || *width > INT_MAX || *height > INT_MAX)
        return false;
    *alpha = (*colour & PNG_COLOR_MASK_ALPHA) || png_get_valid(reader.png(), reader.info(), PNG_INFO_tRNS);
    png_set_expand(reader.png());
    png_set_scale_16(reader.png());
    png_set_gray_to_rgb(reader.png());
    if (!*alpha)
        png_set_add_alpha(reader.png(), 0xff, PNG_FILLER_AFTER);
    *interlaced = png_set_interlace_handling(reader.png()) > 1;
    png_read_update_info(reader.png(), reader.info());
    return png_get_rowbytes(reader.png(), reader.info()) == png_size_t(*width) * 4;
}

// Decodes after readHeader, every row as 8-bit RGBA, into average;
// false on an error. Everything it needs lives in the caller's frame or on
// the heap, since libpng's errors return through longjmp.
// rows: for an interlaced file, the rows of whole, which the passes fill
// several times each (the whole picture is read first).
bool readRows(const Reader& reader, qint64 width, qint64 height, bool interlaced, const ReadStop& stop,
              BlockAverage* average, std::vector<png_byte>* row, QImage* whole, std::vector<png_bytep>* rows)
{
    if (setjmp(png_jmpbuf(reader.png())))
        return false;
    if (interlaced)
        png_read_image(reader.png(), rows->data());
    for (qint64 y = 0; y < height; ++y) {
        if (stop.Requested())
            return false;
        const png_byte* pixels = interlaced ? whole->constScanLine(int(y)) : row->data();
        if (!interlaced)
            png_read_row(reader.png(), row->data(), nullptr);
        for (qint64 x = 0; x < width; ++x) {
            const png_byte* p = pixels + 4 * x;
            average->add(x, p[0], p[1], p[2], p[3]);
        }
        average->endRow();
    }
    return true;
}

}

ImageDecoder::Result DecodeReduced(QIODevice& device, const QSize& atLeast, const ReadStop& stop)
{
    ImageDecoder::Result result;
    Reader reader;
    if (!reader.valid())
        return result;
    png_set_read_fn(reader.png(), &device, readDevice);
    // The header's size first: a picture beyond the limits is not decoded.
    png_uint_32 width = 0, height = 0;
    int colour = 0;
    bool interlaced = false, alpha = false;
    if (!readHeader(reader, &width, &height, &colour, &alpha, &interlaced))
        return result;
    result.size = QSize(int(width), int(height));
    if (!PictureLimits::Allowed(width, height)) {
        result.status = ImageDecoder::Status::TooLarge;
        return result;
    }
    BlockAverage average(width, height, BlockAverage::FactorFor(width, height, atLeast), alpha);
    std::vector<png_byte> row(interlaced ? 0 : size_t(width) * 4);
    QImage whole;
    std::vector<png_bytep> rows;
    if (interlaced) {
        whole = QImage(int(width), int(height), QImage::Format_RGBA8888);
        if (whole.isNull())
            return result;
        for (qint64 y = 0; y < qint64(height); ++y)
            rows.push_back(whole.scanLine(int(y)));
    }
    if (!average.valid() || !readRows(reader, width, height, interlaced, stop, &average, &row, &whole, &rows))
        return result;
    result.image = average.image();
    if (!result.image.isNull())
        result.status = ImageDecoder::Status::Read;
    return result;
}

}

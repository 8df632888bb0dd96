#include "desktop/Jpeg2000Decoder.h"

#include <QThread>
#include <openjpeg.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

#include "desktop/BlockAverage.h"
#include "desktop/PictureHeader.h"
#include "desktop/PictureLimits.h"

namespace Jpeg2000Decoder {

namespace {

// The file as OpenJPEG's input stream, read as OpenJPEG asks for it until
// the stop is requested.
struct Source {
    const PictureSource* file;
    qint64 length;
    const ReadStop* stop;
    qint64 position = 0;
};

OPJ_SIZE_T readSource(void* buffer, OPJ_SIZE_T count, void* user)
{
    auto* source = static_cast<Source*>(user);
    if (source->position >= source->length || source->stop->Requested())
        return OPJ_SIZE_T(-1);
    const qint64 n = source->file->ReadAt(source->position, static_cast<char*>(buffer),
                                          std::min<qint64>(qint64(count), source->length - source->position));
    if (n <= 0)
        return OPJ_SIZE_T(-1);
    source->position += n;
    return OPJ_SIZE_T(n);
}

OPJ_OFF_T skipSource(OPJ_OFF_T count, void* user)
{
    auto* source = static_cast<Source*>(user);
    if (count < 0)
        return -1;
    const qint64 n = std::min<qint64>(count, source->length - source->position);
    source->position += n;
    return n;
}

OPJ_BOOL seekSource(OPJ_OFF_T position, void* user)
{
    auto* source = static_cast<Source*>(user);
    if (position < 0 || position > source->length)
        return OPJ_FALSE;
    source->position = position;
    return OPJ_TRUE;
}

void quiet(const char*, void*) { }

struct CodecDeleter {
    void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
struct StreamDeleter {
    void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};
struct ImageDeleter {
    void operator()(opj_image_t* image) const { opj_image_destroy(image); }
};
using CodecPtr = std::unique_ptr<opj_codec_t, CodecDeleter>;
using StreamPtr = std::unique_ptr<opj_stream_t, StreamDeleter>;
using ImagePtr = std::unique_ptr<opj_image_t, ImageDeleter>;

// One decoding: the codec and stream over the file, the header read.
struct Decoding {
    Source source;
    StreamPtr stream;
    CodecPtr codec;
    ImagePtr image;

    bool open(const PictureSource& file, bool codestream, const ReadStop& stop)
    {
        source = Source { &file, file.Size(), &stop };
        stream.reset(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
        codec.reset(opj_create_decompress(codestream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2));
        if (!stream || !codec)
            return false;
        opj_stream_set_user_data(stream.get(), &source, nullptr);
        opj_stream_set_user_data_length(stream.get(), OPJ_UINT64(source.length));
        opj_stream_set_read_function(stream.get(), readSource);
        opj_stream_set_skip_function(stream.get(), skipSource);
        opj_stream_set_seek_function(stream.get(), seekSource);
        opj_set_error_handler(codec.get(), quiet, nullptr);
        opj_set_warning_handler(codec.get(), quiet, nullptr);
        opj_set_info_handler(codec.get(), quiet, nullptr);
        opj_dparameters_t parameters;
        opj_set_default_decoder_parameters(&parameters);
        if (!opj_setup_decoder(codec.get(), &parameters))
            return false;
        // As ImageMagick does, the decoder may use the machine's cores: a
        // 64-megapixel picture without resolution levels, decoded whole,
        // takes a quarter less time on eight than on four.
        opj_codec_set_threads(codec.get(), std::clamp(QThread::idealThreadCount(), 1, 8));
        opj_image_t* header = nullptr;
        const bool read = opj_read_header(stream.get(), codec.get(), &header);
        image.reset(header);
        return read && image && image->numcomps > 0 && image->x1 > image->x0 && image->y1 > image->y0;
    }

    // The fewest resolution levels any component has (1: no reduced
    // decoding possible).
    OPJ_UINT32 resolutions() const
    {
        opj_codestream_info_v2_t* info = opj_get_cstr_info(codec.get());
        if (!info)
            return 1;
        OPJ_UINT32 fewest = 0;
        if (info->m_default_tile_info.tccp_info) {
            for (OPJ_UINT32 c = 0; c < info->nbcomps; ++c) {
                const OPJ_UINT32 n = info->m_default_tile_info.tccp_info[c].numresolutions;
                fewest = c == 0 ? n : std::min(fewest, n);
            }
        }
        opj_destroy_cstr_info(&info);
        return std::max<OPJ_UINT32>(fewest, 1);
    }

    // Decodes the picture at that reduction, or only the rows from top to
    // bottom of the reference grid when bottom > top.
    bool decode(OPJ_UINT32 reduction, OPJ_UINT32 top = 0, OPJ_UINT32 bottom = 0)
    {
        if (reduction > 0 && !opj_set_decoded_resolution_factor(codec.get(), reduction))
            return false;
        if (bottom > top
            && !opj_set_decode_area(codec.get(), image.get(), OPJ_INT32(image->x0), OPJ_INT32(top),
                                    OPJ_INT32(image->x1), OPJ_INT32(bottom)))
            return false;
        return opj_decode(codec.get(), stream.get(), image.get()) && opj_end_decompress(codec.get(), stream.get());
    }
};

qint64 ceilShift(qint64 value, OPJ_UINT32 shift)
{
    return (value + (qint64(1) << shift) - 1) >> shift;
}

// A component's samples as 0..255, stretched over an output of a given
// size (a subsampled component covers it with fewer samples).
class Channel {
public:
    Channel() = default;
    Channel(const opj_image_comp_t* comp, qint64 width, qint64 height)
        : m_comp(comp), m_height(height), m_columns(size_t(width))
    {
        const OPJ_UINT32 precision = std::clamp<OPJ_UINT32>(comp->prec, 1, 31);
        m_offset = comp->sgnd ? (qint64(1) << (precision - 1)) : 0;
        m_maximum = (qint64(1) << precision) - 1;
        for (qint64 x = 0; x < width; ++x)
            m_columns[size_t(x)] = std::min<qint64>(x * comp->w / width, comp->w - 1);
    }
    void row(qint64 y)
    {
        const qint64 cy = std::min<qint64>(y * m_comp->h / m_height, m_comp->h - 1);
        m_row = m_comp->data + cy * m_comp->w;
    }
    int at(qint64 x) const
    {
        const qint64 v = qint64(m_row[m_columns[size_t(x)]]) + m_offset;
        return int(std::clamp<qint64>(v * 255 / m_maximum, 0, 255));
    }

private:
    const opj_image_comp_t* m_comp = nullptr;
    qint64 m_height = 1;
    std::vector<qint64> m_columns;
    const OPJ_INT32* m_row = nullptr;
    qint64 m_offset = 0;
    qint64 m_maximum = 1;
};

int clamp255(double v)
{
    return int(std::clamp(v + 0.5, 0.0, 255.0));
}

// The picture made of decoded areas (the whole, or bands of rows one after
// the other), every block of factor x factor samples averaged into one
// pixel.
class Output {
public:
    Output(qint64 width, qint64 height, qint64 factor, bool alpha)
        : m_width(width), m_height(height), m_alpha(alpha), m_average(width, height, factor, alpha)
    {
    }

    bool valid() const { return m_average.valid(); }

    // Adds the rows of a decoded area, whose components cover all of the
    // output's width and the given number of its rows.
    bool add(const opj_image_t& image, qint64 rows)
    {
        for (OPJ_UINT32 c = 0; c < image.numcomps; ++c) {
            if (!image.comps[c].data || image.comps[c].w == 0 || image.comps[c].h == 0)
                return false;
        }
        if (rows <= 0 || m_average.rowsDone() + rows > m_height)
            return false;
        const OPJ_UINT32 n = image.numcomps;
        const bool cmyk = image.color_space == OPJ_CLRSPC_CMYK && n >= 4;
        const bool colour = n >= 3;
        const bool ycc = colour && !cmyk
            && (image.color_space == OPJ_CLRSPC_SYCC || image.color_space == OPJ_CLRSPC_EYCC
                || (image.color_space == OPJ_CLRSPC_UNSPECIFIED
                    && (image.comps[1].dx > 1 || image.comps[1].dy > 1)));
        const OPJ_UINT32 alphaIndex = cmyk ? 4 : colour ? 3 : 1;
        const bool alpha = m_alpha && n > alphaIndex;
        const OPJ_UINT32 used = std::min<OPJ_UINT32>(n, colour ? (cmyk ? 4 : 3) : 1);
        std::vector<Channel> ch;
        for (OPJ_UINT32 c = 0; c < used; ++c)
            ch.emplace_back(&image.comps[c], m_width, rows);
        Channel a;
        if (alpha)
            a = Channel(&image.comps[alphaIndex], m_width, rows);

        for (qint64 y = 0; y < rows; ++y) {
            for (Channel& c : ch)
                c.row(y);
            if (alpha)
                a.row(y);
            for (qint64 x = 0; x < m_width; ++x) {
                int r, g, b;
                if (!colour) {
                    r = g = b = ch[0].at(x);
                } else if (cmyk) {
                    const double k = 1.0 - ch[3].at(x) / 255.0;
                    r = clamp255((255 - ch[0].at(x)) * k);
                    g = clamp255((255 - ch[1].at(x)) * k);
                    b = clamp255((255 - ch[2].at(x)) * k);
                } else if (ycc) {
                    const double luma = ch[0].at(x);
                    const double cb = ch[1].at(x) - 128.0;
                    const double cr = ch[2].at(x) - 128.0;
                    r = clamp255(luma + 1.402 * cr);
                    g = clamp255(luma - 0.344136 * cb - 0.714136 * cr);
                    b = clamp255(luma + 1.772 * cb);
                } else {
                    r = ch[0].at(x);
                    g = ch[1].at(x);
                    b = ch[2].at(x);
                }
                m_average.add(x, r, g, b, alpha ? a.at(x) : 255);
            }
            m_average.endRow();
        }
        return true;
    }

    // The picture, once every row has been added.
    QImage image() const { return m_average.image(); }

private:
    qint64 m_width, m_height;
    bool m_alpha;
    BlockAverage m_average;
};

// OpenJPEG holds every sample of what it decodes as 32 bits: a picture whose
// samples would take more than this is decoded in bands of rows.
constexpr qint64 kBandBytes = qint64(128) * 1024 * 1024;

// The picture at that reduction, averaged down further to what atLeast
// needs; header: a decoding whose header is read (it decodes the whole, or
// the first band).
QImage decodeAt(Decoding& header, const PictureSource& file, bool codestream, OPJ_UINT32 reduction,
                const QSize& atLeast, const ReadStop& stop)
{
    const opj_image_t& header0 = *header.image;
    const qint64 top = ceilShift(header0.y0, reduction);
    const qint64 reducedWidth = ceilShift(header0.x1, reduction) - ceilShift(header0.x0, reduction);
    const qint64 reducedHeight = ceilShift(header0.y1, reduction) - top;
    // What is left to reduce is averaged down in whole blocks.
    const qint64 factor = BlockAverage::FactorFor(reducedWidth, reducedHeight, atLeast);
    const bool alpha = header0.numcomps == 2 || header0.numcomps >= 4;
    Output output(reducedWidth, reducedHeight, factor, alpha);
    if (!output.valid())
        return QImage();

    const qint64 rowBytes = reducedWidth * std::max<qint64>(header0.numcomps, 1) * 4;
    qint64 bandRows = std::max<qint64>(factor, kBandBytes / std::max<qint64>(rowBytes, 1) / factor * factor);
    if (bandRows >= reducedHeight) {
        if (!header.decode(reduction) || !output.add(*header.image, reducedHeight))
            return QImage();
    } else {
        // Band by band, each a decoding of its own rows of the reference grid.
        const qint64 y0 = header0.y0, y1 = header0.y1;
        for (qint64 done = 0; done < reducedHeight; done += bandRows) {
            const qint64 rows = std::min(bandRows, reducedHeight - done);
            const qint64 from = std::max(y0, (top + done) << reduction);
            const qint64 to = std::min(y1, (top + done + rows) << reduction);
            Decoding band;
            if (stop.Requested() || !band.open(file, codestream, stop) || !band.decode(reduction, OPJ_UINT32(from), OPJ_UINT32(to))
                || !output.add(*band.image, rows))
                return QImage();
        }
    }
    return output.image();
}

}

ImageDecoder::Result Decode(const PictureSource& file, bool codestream, const QSize& atLeast,
                            const ReadStop& stop)
{
    ImageDecoder::Result result;
    // The size from the file first: OpenJPEG's own reading of the header
    // already sets up every tile.
    const std::optional<PictureHeader::Size> header = PictureHeader::Read(file, codestream ? "J2K" : "JP2");
    if (!header)
        return result;
    // The codestream's parts from its headers (a tile's own may set smaller
    // code-blocks), before OpenJPEG sets up a single tile.
    if (!PictureLimits::Allowed(header->width, header->height) || header->tiles > PictureLimits::MaxJpeg2000Tiles
        || header->components > PictureLimits::MaxJpeg2000Components
        || header->smallestCodeBlock < PictureLimits::MinJpeg2000CodeBlockSamples) {
        if (header->width <= INT_MAX && header->height <= INT_MAX)
            result.size = QSize(int(header->width), int(header->height));
        result.status = ImageDecoder::Status::TooLarge;
        return result;
    }
    Decoding first;
    if (!first.open(file, codestream, stop))
        return result;
    const qint64 width = qint64(first.image->x1) - first.image->x0;
    const qint64 height = qint64(first.image->y1) - first.image->y0;
    if (width <= PictureLimits::MaxSide && height <= PictureLimits::MaxSide)
        result.size = QSize(int(width), int(height));
    if (!PictureLimits::Allowed(width, height)) {
        result.status = ImageDecoder::Status::TooLarge;
        return result;
    }

    // Each resolution level halves the size: take as many off as the caller
    // can do without.
    OPJ_UINT32 reduction = 0;
    if (atLeast.isValid()) {
        const OPJ_UINT32 levels = first.resolutions();
        while (reduction + 1 < levels && ceilShift(width, reduction + 1) >= atLeast.width()
               && ceilShift(height, reduction + 1) >= atLeast.height())
            ++reduction;
    }
    QImage image = decodeAt(first, file, codestream, reduction, atLeast, stop);
    if (image.isNull() && reduction > 0 && !stop.Requested()) {
        // A tile with fewer levels than the main header promised: all of
        // them, then.
        Decoding again;
        if (again.open(file, codestream, stop))
            image = decodeAt(again, file, codestream, 0, atLeast, stop);
    }
    result.image = image;
    if (!result.image.isNull())
        result.status = ImageDecoder::Status::Read;
    return result;
}

}

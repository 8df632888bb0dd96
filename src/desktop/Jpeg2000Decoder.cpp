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

    // The codestream's tiles and the fewest resolution levels any
    // component has (1: no reduced decoding possible).
    struct Grid {
        OPJ_UINT32 levels = 1;
        OPJ_UINT32 tilesAcross = 1, tilesDown = 1;
        qint64 tileTop = 0, tileHeight = 0;
        bool singleTile() const { return tilesAcross == 1 && tilesDown == 1; }
    };
    Grid grid() const
    {
        Grid grid;
        opj_codestream_info_v2_t* info = opj_get_cstr_info(codec.get());
        if (!info)
            return grid;
        OPJ_UINT32 fewest = 0;
        if (info->m_default_tile_info.tccp_info) {
            for (OPJ_UINT32 c = 0; c < info->nbcomps; ++c) {
                const OPJ_UINT32 n = info->m_default_tile_info.tccp_info[c].numresolutions;
                fewest = c == 0 ? n : std::min(fewest, n);
            }
        }
        grid.levels = std::max<OPJ_UINT32>(fewest, 1);
        grid.tilesAcross = info->tw;
        grid.tilesDown = info->th;
        grid.tileTop = info->ty0;
        grid.tileHeight = info->tdy;
        opj_destroy_cstr_info(&info);
        return grid;
    }

    // Decodes the picture at that reduction; then finish().
    bool decodeWhole(OPJ_UINT32 reduction)
    {
        return (reduction == 0 || opj_set_decoded_resolution_factor(codec.get(), reduction))
            && opj_decode(codec.get(), stream.get(), image.get());
    }

    // Decodes an area of the reference grid (the picture's whole width, and
    // the rows from top to bottom), at the reduction set first
    // (setReduction). A picture of a single tile may be decoded so several
    // times, one area after the other: OpenJPEG then reads its data once.
    // Then finish().
    bool setReduction(OPJ_UINT32 reduction)
    {
        return reduction == 0 || opj_set_decoded_resolution_factor(codec.get(), reduction);
    }
    bool decodeRows(OPJ_UINT32 left, OPJ_UINT32 top, OPJ_UINT32 right, OPJ_UINT32 bottom)
    {
        return opj_set_decode_area(codec.get(), image.get(), OPJ_INT32(left), OPJ_INT32(top), OPJ_INT32(right),
                                   OPJ_INT32(bottom))
            && opj_decode(codec.get(), stream.get(), image.get());
    }

    // Reads what follows the picture's data; false when the file ends
    // before it.
    bool finish() { return opj_end_decompress(codec.get(), stream.get()); }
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
        : m_comp(comp), m_height(height)
    {
        const OPJ_UINT32 precision = std::clamp<OPJ_UINT32>(comp->prec, 1, 31);
        m_offset = comp->sgnd ? (qint64(1) << (precision - 1)) : 0;
        m_maximum = (qint64(1) << precision) - 1;
        // Each sample's value looked up, for the precisions pictures have.
        if (precision <= 16) {
            m_levels.resize(size_t(m_maximum) + 1);
            for (qint64 v = 0; v <= m_maximum; ++v)
                m_levels[size_t(v)] = uchar(v * 255 / m_maximum);
        }
        if (qint64(comp->w) != width) {
            m_columns.resize(size_t(width));
            for (qint64 x = 0; x < width; ++x)
                m_columns[size_t(x)] = quint32(std::min<qint64>(x * comp->w / width, comp->w - 1));
        }
    }
    // Row y of the output, as width values 0..255.
    void fill(qint64 y, uchar* out) const
    {
        const qint64 cy = m_comp->h == m_height ? y : std::min<qint64>(y * m_comp->h / m_height, m_comp->h - 1);
        const OPJ_INT32* const row = m_comp->data + cy * m_comp->w;
        // Locals, since a store through out may alias any member.
        const qint64 offset = m_offset, maximum = m_maximum;
        const uchar* const levels = m_levels.empty() ? nullptr : m_levels.data();
        const auto value = [=](OPJ_INT32 sample) {
            const qint64 v = std::clamp<qint64>(qint64(sample) + offset, 0, maximum);
            return levels ? levels[v] : uchar(v * 255 / maximum);
        };
        if (m_columns.empty()) {
            const qint64 width = qint64(m_comp->w);
            for (qint64 x = 0; x < width; ++x)
                out[x] = value(row[x]);
        } else {
            const quint32* const columns = m_columns.data();
            const qint64 width = qint64(m_columns.size());
            for (qint64 x = 0; x < width; ++x)
                out[x] = value(row[columns[x]]);
        }
    }

private:
    const opj_image_comp_t* m_comp = nullptr;
    qint64 m_height = 1;
    std::vector<quint32> m_columns; // empty: one sample a column
    std::vector<uchar> m_levels;    // empty: computed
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
        for (std::vector<uchar>& row : m_rows)
            row.resize(size_t(width));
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

        uchar* const r = m_rows[0].data();
        uchar* const g = m_rows[1].data();
        uchar* const b = m_rows[2].data();
        uchar* const k = m_rows[3].data();
        uchar* const opacity = m_rows[4].data();
        for (qint64 y = 0; y < rows; ++y) {
            for (OPJ_UINT32 c = 0; c < used; ++c)
                ch[c].fill(y, m_rows[c].data());
            if (alpha)
                a.fill(y, opacity);
            if (!colour) {
                m_average.addRow(r, r, r, alpha ? opacity : nullptr);
                continue;
            }
            if (cmyk) {
                for (qint64 x = 0; x < m_width; ++x) {
                    const double white = 1.0 - k[x] / 255.0;
                    r[x] = uchar(clamp255((255 - r[x]) * white));
                    g[x] = uchar(clamp255((255 - g[x]) * white));
                    b[x] = uchar(clamp255((255 - b[x]) * white));
                }
            } else if (ycc) {
                for (qint64 x = 0; x < m_width; ++x) {
                    const double luma = r[x];
                    const double cb = g[x] - 128.0;
                    const double cr = b[x] - 128.0;
                    r[x] = uchar(clamp255(luma + 1.402 * cr));
                    g[x] = uchar(clamp255(luma - 0.344136 * cb - 0.714136 * cr));
                    b[x] = uchar(clamp255(luma + 1.772 * cb));
                }
            }
            m_average.addRow(r, g, b, alpha ? opacity : nullptr);
        }
        return true;
    }

    // The picture, once every row has been added.
    QImage image() const { return m_average.image(); }

private:
    qint64 m_width, m_height;
    bool m_alpha;
    BlockAverage m_average;
    // One row of each channel (red or grey, green, blue, black, alpha).
    std::vector<uchar> m_rows[5];
};

// The bands' boundaries, as rows of the picture at that reduction (from 0
// to height): at most bandRows each; where the picture is tiled in tiles of
// no more rows, on the tiles' boundaries, so that no tile is decoded twice.
std::vector<qint64> bandBoundaries(const Decoding::Grid& grid, qint64 y0, qint64 y1, OPJ_UINT32 reduction,
                                   qint64 bandRows)
{
    const qint64 top = ceilShift(y0, reduction);
    const qint64 height = ceilShift(y1, reduction) - top;
    std::vector<qint64> tileRows; // where each tile row begins, but the first
    if (!grid.singleTile() && grid.tileHeight > 0) {
        for (qint64 k = 1; k < qint64(grid.tilesDown); ++k) {
            const qint64 at = ceilShift(grid.tileTop + k * grid.tileHeight, reduction) - top;
            if (at > 0 && at < height)
                tileRows.push_back(at);
        }
    }
    std::vector<qint64> bounds { 0 };
    size_t next = 0;
    while (bounds.back() < height) {
        const qint64 from = bounds.back();
        qint64 to = std::min(height, from + bandRows);
        // The last tile boundary within reach, if any.
        while (next < tileRows.size() && tileRows[next] <= from)
            ++next;
        qint64 tileBound = -1;
        for (size_t i = next; i < tileRows.size() && tileRows[i] <= to; ++i)
            tileBound = tileRows[i];
        if (to < height && tileBound > from)
            to = tileBound;
        bounds.push_back(to);
    }
    return bounds;
}

// The picture at that reduction, averaged down further to what atLeast
// needs; first: a decoding whose header is read.
QImage decodeAt(Decoding& first, const PictureSource& file, bool codestream, OPJ_UINT32 reduction,
                const QSize& atLeast, const ReadStop& stop, const Memory& memory)
{
    // The picture's area, as its header gives it (a decoding changes the
    // image to the area it decoded).
    const OPJ_UINT32 x0 = first.image->x0, x1 = first.image->x1, components = first.image->numcomps;
    const qint64 y0 = first.image->y0, y1 = first.image->y1;
    const qint64 top = ceilShift(y0, reduction);
    const qint64 reducedWidth = ceilShift(x1, reduction) - ceilShift(x0, reduction);
    const qint64 reducedHeight = ceilShift(y1, reduction) - top;
    // What is left to reduce is averaged down in whole blocks.
    const qint64 factor = BlockAverage::FactorFor(reducedWidth, reducedHeight, atLeast);
    const bool alpha = components == 2 || components >= 4;
    Output output(reducedWidth, reducedHeight, factor, alpha);
    if (!output.valid())
        return QImage();

    const qint64 rowBytes = reducedWidth * std::max<qint64>(components, 1) * 4;
    if (rowBytes * reducedHeight <= memory.wholeBytes) {
        if (!first.decodeWhole(reduction) || !first.finish() || !output.add(*first.image, reducedHeight))
            return QImage();
        return output.image();
    }
    const Decoding::Grid grid = first.grid();
    const qint64 outputBytes = ((reducedWidth + factor - 1) / factor) * ((reducedHeight + factor - 1) / factor) * 4;
    const qint64 bandBytes = std::max(memory.leastBandBytes, (memory.bandBudget - outputBytes) / 3);
    const std::vector<qint64> bounds
        = bandBoundaries(grid, y0, y1, reduction, std::max<qint64>(1, bandBytes / std::max<qint64>(rowBytes, 1)));
    if (grid.singleTile()) {
        // One tile: one decoding, an area after the other.
        if (!first.setReduction(reduction))
            return QImage();
        for (size_t i = 0; i + 1 < bounds.size(); ++i) {
            const qint64 from = std::max(y0, (top + bounds[i]) << reduction);
            const qint64 to = std::min(y1, (top + bounds[i + 1]) << reduction);
            if (stop.Requested() || !first.decodeRows(x0, OPJ_UINT32(from), x1, OPJ_UINT32(to))
                || !output.add(*first.image, bounds[i + 1] - bounds[i]))
                return QImage();
        }
        return first.finish() ? output.image() : QImage();
    }
    // Tiles: a decoding for each band, which reads only the band's tiles.
    for (size_t i = 0; i + 1 < bounds.size(); ++i) {
        const qint64 from = std::max(y0, (top + bounds[i]) << reduction);
        const qint64 to = std::min(y1, (top + bounds[i + 1]) << reduction);
        Decoding band;
        if (stop.Requested() || !band.open(file, codestream, stop) || !band.setReduction(reduction)
            || !band.decodeRows(x0, OPJ_UINT32(from), x1, OPJ_UINT32(to)) || !band.finish()
            || !output.add(*band.image, bounds[i + 1] - bounds[i]))
            return QImage();
    }
    return output.image();
}

}

ImageDecoder::Result Decode(const PictureSource& file, bool codestream, const QSize& atLeast,
                            const ReadStop& stop, const Memory& memory)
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
        const OPJ_UINT32 levels = first.grid().levels;
        while (reduction + 1 < levels && ceilShift(width, reduction + 1) >= atLeast.width()
               && ceilShift(height, reduction + 1) >= atLeast.height())
            ++reduction;
    }
    QImage image = decodeAt(first, file, codestream, reduction, atLeast, stop, memory);
    if (image.isNull() && reduction > 0 && !stop.Requested()) {
        // A tile with fewer levels than the main header promised: all of
        // them, then.
        Decoding again;
        if (again.open(file, codestream, stop))
            image = decodeAt(again, file, codestream, 0, atLeast, stop, memory);
    }
    result.image = image;
    if (!result.image.isNull())
        result.status = ImageDecoder::Status::Read;
    return result;
}

}

/*
 * Builds JPEG 2000 codestreams with OpenJPEG: a picture is copied into an image of 8-bit
 * components, encoded losslessly in one quality layer with the layout's tiles, code-block side and
 * resolutions, and written through stream callbacks into a byte array. When the layout asks, the
 * finished codestream is then edited by hand so that its first tile-part carries its own coding
 * style.
 */
#include "support/Jpeg2000Files.h"

#include <QImage>
#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// OpenJPEG's output stream into a byte array.
OPJ_SIZE_T writeBytes(void* buffer, OPJ_SIZE_T count, void* user)
{
    // Appends whatever OpenJPEG hands over and reports all count bytes as written, so the encoder
    // never sees a short write.
    static_cast<QByteArray*>(user)->append(static_cast<const char*>(buffer), qsizetype(count));
    return count;
}
OPJ_OFF_T skipBytes(OPJ_OFF_T count, void* user)
{
    auto* bytes = static_cast<QByteArray*>(user);
    // A skip forward while writing is filled with zero bytes, so later output still lands at the
    // right offset.
    bytes->append(QByteArray(qsizetype(count), '\0'));
    return count;
}
// Every seek is reported as failed.
OPJ_BOOL seekBytes(OPJ_OFF_T, void*) { return OPJ_FALSE; }

quint32 be(const QByteArray& b, qsizetype at, int bytes)
{
    // Reads bytes bytes big-endian from at: 0x00 0x0C gives 12.
    quint32 v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | uchar(b[at + i]);
    return v;
}

// The codestream with a copy of its coding style (COD) in its first
// tile-part's header, setting code-blocks of side x side.
QByteArray withTileCodeBlocks(const QByteArray& codestream, int side)
{
    // The first COD marker (FF 52) and the first SOT marker (FF 90); if either is missing the
    // result is empty.
    const qsizetype cod = codestream.indexOf("\xff\x52");
    const qsizetype sot = codestream.indexOf("\xff\x90");
    if (cod < 0 || sot < 0)
        return QByteArray();
    // The segment's length field counts itself but not the two marker bytes, hence the added 2.
    QByteArray style = codestream.mid(cod, 2 + qsizetype(be(codestream, cod + 2, 2)));
    // The smallest exponent with 4 << exponent at least side: side 64 gives 4, as 4 << 4 is 64.
    // Bytes 10 and 11 of COD hold the code-block width and height exponents, stored as the power
    // of two minus 2.
    int exponent = 0;
    while ((4 << exponent) < side)
        ++exponent;
    style[10] = style[11] = char(exponent);
    // SOT's segment is 12 bytes with its marker, so the copy goes right after it, at the start of
    // the tile-part header.
    QByteArray out = codestream.left(sot + 12) + style + codestream.mid(sot + 12);
    // Psot, the tile-part's length, sits at offset 6 of SOT; zero means the tile-part runs to the
    // end and needs no change, otherwise it grows by the inserted segment.
    const quint32 length = be(codestream, sot + 6, 4);
    if (length != 0) {
        const quint32 longer = length + quint32(style.size());
        for (int i = 0; i < 4; ++i)
            out[sot + 6 + i] = char(longer >> (8 * (3 - i)));
    }
    return out;
}

}

namespace {

using ImagePtr = std::unique_ptr<opj_image_t, void (*)(opj_image_t*)>;

// An image of components of 8 bits, width x height each, to fill.
ImagePtr newImage(int width, int height, int components, OPJ_COLOR_SPACE space)
{
    // Each component spans the whole picture at full sampling (dx = dy = 1); the memset leaves
    // them unsigned.
    std::vector<opj_image_cmptparm_t> parts(static_cast<size_t>(components));
    for (opj_image_cmptparm_t& c : parts) {
        std::memset(&c, 0, sizeof c);
        c.dx = c.dy = 1;
        c.w = OPJ_UINT32(width);
        c.h = OPJ_UINT32(height);
        c.prec = 8;
    }
    ImagePtr image(opj_image_create(OPJ_UINT32(parts.size()), parts.data(), space), opj_image_destroy);
    if (image) {
        image->x1 = OPJ_UINT32(width);
        image->y1 = OPJ_UINT32(height);
    }
    return image;
}

// The image encoded losslessly as laid out (its components as they are),
// the first three transformed as encoders transform colour when colour.
QByteArray encoded(opj_image_t* image, const Jpeg2000Layout& layout, bool colour)
{
    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    // One layer at rate 0 with distortion allocation on asks OpenJPEG for lossless coding.
    parameters.tcp_numlayers = 1;
    parameters.tcp_rates[0] = 0;
    parameters.cp_disto_alloc = 1;
    parameters.cblockw_init = parameters.cblockh_init = layout.codeBlockSide;
    parameters.numresolution = layout.resolutions;
    // The colour transform applies to the first three components; grey codestreams leave it off.
    if (colour)
        parameters.tcp_mct = 1;
    if (layout.tileSide > 0) {
        parameters.tile_size_on = OPJ_TRUE;
        parameters.cp_tdx = parameters.cp_tdy = layout.tileSide;
    }
    const std::unique_ptr<opj_codec_t, void (*)(opj_codec_t*)> codec(opj_create_compress(OPJ_CODEC_J2K),
                                                                     opj_destroy_codec);
    QByteArray bytes;
    const std::unique_ptr<opj_stream_t, void (*)(opj_stream_t*)> stream(opj_stream_create(1 << 16, OPJ_FALSE),
                                                                        opj_stream_destroy);
    if (!codec || !stream || !opj_setup_encoder(codec.get(), &parameters, image))
        return QByteArray();
    // The stream writes straight into bytes, declared before it so that it outlives the stream;
    // codec and stream are freed on every return by their deleters.
    opj_stream_set_user_data(stream.get(), &bytes, nullptr);
    opj_stream_set_write_function(stream.get(), writeBytes);
    opj_stream_set_skip_function(stream.get(), skipBytes);
    opj_stream_set_seek_function(stream.get(), seekBytes);
    if (!opj_start_compress(codec.get(), image, stream.get()) || !opj_encode(codec.get(), stream.get())
        || !opj_end_compress(codec.get(), stream.get()))
        return QByteArray();
    return layout.tileCodeBlockSide > 0 ? withTileCodeBlocks(bytes, layout.tileCodeBlockSide) : bytes;
}

}

QByteArray Jpeg2000Codestream(int width, int height, const Jpeg2000Layout& layout)
{
    const ImagePtr image = newImage(width, height, layout.components, OPJ_CLRSPC_GRAY);
    if (!image)
        return QByteArray();
    for (OPJ_UINT32 c = 0; c < image->numcomps; ++c)
        std::fill_n(image->comps[c].data, size_t(width) * size_t(height), 128);
    return encoded(image.get(), layout, false);
}

QByteArray Jpeg2000Codestream(const QImage& picture, const Jpeg2000Layout& layout)
{
    // Always three components, whatever layout.components says.
    const ImagePtr image = newImage(picture.width(), picture.height(), 3, OPJ_CLRSPC_SRGB);
    if (!image)
        return QByteArray();
    // RGB32 gives one QRgb per pixel, so each scan line reads as width values; i runs in raster
    // order, the order of each component's data.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    size_t i = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x, ++i) {
            image->comps[0].data[i] = qRed(line[x]);
            image->comps[1].data[i] = qGreen(line[x]);
            image->comps[2].data[i] = qBlue(line[x]);
        }
    }
    return encoded(image.get(), layout, true);
}

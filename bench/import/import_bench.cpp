// The picture import measured: one import per process, so that the
// process's peak resident memory is the import's own (with the program's
// start-up under it).
//
//   quorvane_bench_import make FORMAT WIDTH HEIGHT KIND PATH
//       writes a picture of that size: FORMAT one of png jpg gif bmp jp2
//       exr psd tif sgi tga; KIND "photo" (texture all over, as hard to
//       pack and unpack as a photograph) or "flat" (areas of one colour
//       with a band of texture), or for jp2 "onelevel" (flat, without
//       resolution levels); ImageMagick writes under the policy of
//       MAGICK_CONFIGURE_PATH
//   quorvane_bench_import claim FORMAT WIDTH HEIGHT PATH
//       writes a small picture whose header claims that size (a
//       decompression bomb)
//   quorvane_bench_import busy KIND COUNT PATH
//       writes a picture of countless small parts, each of which costs its
//       decoder work: KIND "scans" (an 8000 x 8000 progressive JPEG whose
//       last scan comes COUNT times more), "chunks" (a small PNG with COUNT
//       empty image-data chunks), "ifds" (a small TIFF followed by a chain
//       of COUNT more directories), "comments" (a small GIF with COUNT
//       comments before its picture); and 8000 x 8000 JPEG 2000
//       codestreams of a few bytes: "codeblocks" (its tile's own header
//       sets code-blocks of COUNT x COUNT), "tiles" (tiles of COUNT x
//       COUNT), "components" (COUNT components)
//   quorvane_bench_import hostile KIND PATH
//       writes a picture made to cost its decoder far more than its size
//       says (tests/support/HostilePictures.h), at the size that costs
//       today's decoders seconds or gigabytes: KIND one of j2k-precincts,
//       j2k-tiles-layers, gif-codes, exr-channels, exr-tiles, tiff-tiles,
//       tiff-jpeg-strips, tiff-deflate, bmp-moves, jpeg-comments,
//       tiff-xmp, psd-resources, exr-comment
//   quorvane_bench_import import BUNDLE_DIR PATH
//       starts the program as main does (its data in the HOME and XDG
//       folders the caller sets), imports the file as File > Import does
//       and prints "outcome MS RSS_BEFORE_MIB PEAK_MIB CHILD_PEAK_MIB" (the
//       peaks of the program's process and of the child that decoded)
//   quorvane_bench_import overhead BUNDLE_DIR PATH RUNS
//       reads the file for its thumbnail RUNS times in this process and
//       RUNS times in a decoding child, and prints the median times
//       "IN_PROCESS_MS CHILD_MS": the child's own cost is their difference
//   quorvane_bench_import child BUNDLE_DIR reduced|full PATH
//       reads the file in a decoding child as the program does, under its
//       limits of memory and time (reduced as the import's thumbnail needs
//       it, full as the desktop-picture tool's copy), and prints "outcome
//       MS CHILD_PEAK_MIB ENDING" (ENDING: answered, out-of-time, ...)
//   quorvane_bench_import source WIDTH HEIGHT BITS PATH
//       writes a photo-like picture (smooth shading, soft shapes, fine
//       detail and a sensor's noise, which compress as photographs do) as a
//       binary PPM of 8 or 16 bits a sample, for the usual tools to convert
//   quorvane_bench_import decode BUNDLE_DIR reduced|full PATH [PNG_COPY [fast]]
//       reads the file as the program's decoding does, under the program's
//       ImageMagick policy: "reduced" as the import's thumbnail needs it,
//       "full" the whole picture, as the desktop-picture tool's PNG copy
//       needs it (written to PNG_COPY when given, as that tool writes it,
//       then again as the program's encoder writes PNG for speed; only the
//       latter with "fast"); prints "outcome READ_MS
//       COPY_MS FAST_COPY_MS CPU_MS VM_BEFORE_MIB RSS_PEAK_MIB VM_PEAK_MIB"
//       (CPU_MS the read's processor time on all threads; the peaks the
//       process's, its start-up included)
#include <Magick++.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sys/resource.h>
#include <vector>

#include "BenchProgram.h"
#include "desktop/DecodingChild.h"
#include "desktop/ImageDecoder.h"
#include "desktop/ImageEncoder.h"
#include "desktop/MagickPolicyPath.h"
#include "framework/Application.h"
#include "quickshot/QuickPictures.h"
#include "quickshot/Thumbnail.h"
#include "support/ChildMemoryWatch.h"
#include "support/ClaimedSize.h"
#include "support/HostilePictures.h"
#include "support/Jpeg2000Files.h"
#include "support/RepeatedScans.h"

namespace {

// A figure of /proc/self/status in MiB ("VmRSS", "VmHWM", "VmPeak").
double statusMiB(const char* name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(name))
            return line.mid(qsizetype(qstrlen(name)) + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

std::optional<ImageEncoder::Format> formatNamed(const QString& name)
{
    if (name == QLatin1String("sgi"))
        return ImageEncoder::Format::Sgi;
    if (name == QLatin1String("tga"))
        return ImageEncoder::Format::Tga;
    return ImageEncoder::CaptureType(name);
}

QImage picture(int width, int height, bool photo)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height, QColor(200, 60, 40));
    painter.fillRect(width / 2, 0, width - width / 2, height, QColor(40, 90, 200));
    painter.end();
    // Texture: every pixel (a photo), or a band of a tenth of the height.
    const int from = photo ? 0 : height / 2;
    const int to = photo ? height : std::min(height, from + height / 10);
    quint32 seed = 12345;
    for (int y = from; y < to; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int n = int(seed >> 27) - 16; // small noise, as a sensor's
            const QRgb p = line[x];
            line[x] = qRgb(std::clamp(qRed(p) + n, 0, 255), std::clamp(qGreen(p) + n + (x * 64 / width), 0, 255),
                           std::clamp(qBlue(p) - n + (y * 64 / height), 0, 255));
        }
    }
    return image;
}

// A picture written as a user's picture would come: PNG through libpng,
// JPEG and BMP through Qt, the others through ImageMagick itself (under the
// policy the caller sets: the program's own limits would refuse to write
// the largest of them), with the compression their makers use.
bool writePicture(const QImage& image, const QString& format, const QString& kind, const QString& path,
                  QString* error)
{
    const bool raw16 = kind == QLatin1String("raw16");
    if (format == QLatin1String("png") && raw16) {
        // Compression level 0: the deflate stream stores the rows as they are.
        QImageWriter writer(path, "png");
        writer.setQuality(100);
        if (writer.write(image.convertToFormat(QImage::Format_RGBA64)))
            return true;
        *error = writer.errorString();
        return false;
    }
    if (format == QLatin1String("png")) {
        ImageEncoder::Options options;
        options.pngForSpeed = true;
        return ImageEncoder::Save(image, path, ImageEncoder::Format::Png, options, error);
    }
    if (format == QLatin1String("jpg") || format == QLatin1String("bmp"))
        return image.save(path, format == QLatin1String("jpg") ? "JPEG" : "BMP", 90);
    static const struct {
        const char* format;
        const char* coder;
        Magick::CompressionType compression;
    } magick[] = {
        { "gif", "GIF", Magick::LZWCompression }, { "jp2", "JP2", Magick::JPEG2000Compression },
        { "exr", "EXR", Magick::ZipCompression }, { "psd", "PSD", Magick::RLECompression },
        { "tif", "TIFF", Magick::LZWCompression }, { "sgi", "SGI", Magick::RLECompression },
        { "tga", "TGA", Magick::RLECompression },
    };
    for (const auto& m : magick) {
        if (format != QLatin1String(m.format))
            continue;
        try {
            Magick::InitializeMagick(nullptr);
            const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
            QByteArray packed;
            packed.reserve(qsizetype(rgb.width()) * rgb.height() * 3);
            for (int y = 0; y < rgb.height(); ++y)
                packed.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), rgb.width() * 3);
            Magick::Image out(size_t(rgb.width()), size_t(rgb.height()), "RGB", Magick::CharPixel, packed.constData());
            out.depth(8);
            out.magick(m.coder);
            out.compressType(m.compression);
            if (raw16 || kind == QLatin1String("raw16strip")) {
                out.depth(16);
                out.compressType(Magick::NoCompression);
                if (format == QLatin1String("tif") && raw16)
                    out.type(Magick::ColorSeparationType);
                else
                    out.matte(true);
                // The whole picture in one strip, as some programs write it.
                if (!raw16)
                    out.defineValue("tiff", "rows-per-strip", std::to_string(rgb.height()));
            }
            // JPEG 2000 without resolution levels: nothing to decode less of.
            if (kind == QLatin1String("onelevel"))
                out.defineValue("jp2", "number-resolutions", "1");
            out.write(QFile::encodeName(path).toStdString());
            return true;
        } catch (const Magick::Exception& e) {
            *error = QString::fromLocal8Bit(e.what());
            return false;
        }
    }
    *error = QStringLiteral("no such format");
    return false;
}

QByteArray bigEndian32(quint32 v)
{
    const char b[4] = { char(v >> 24), char(v >> 16), char(v >> 8), char(v) };
    return QByteArray(b, 4);
}

QByteArray littleEndian(quint32 v, int bytes)
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out.append(char(v >> (8 * i)));
    return out;
}

// A picture of count small parts (see the usage above); empty for an
// unknown kind.
QByteArray busyPicture(const QString& kind, int count)
{
    if (kind == QLatin1String("scans"))
        return WithLastScanRepeated(ProgressiveJpeg(8000, 8000), count);
    if (kind == QLatin1String("chunks")) {
        QByteArray png;
        QString error;
        if (!ImageEncoder::Encode(picture(64, 40, false), ImageEncoder::Format::Png, {}, &png, &error))
            return QByteArray();
        // An empty IDAT chunk: its length, type and CRC.
        const QByteArray empty = bigEndian32(0) + "IDAT" + bigEndian32(0x35af061e);
        const qsizetype firstData = png.indexOf("IDAT") - 4;
        return png.left(firstData) + empty.repeated(count) + png.mid(firstData);
    }
    if (kind == QLatin1String("ifds")) {
        // 64 x 40 grey, one strip, then directories of one entry each.
        const QByteArray pixels(64 * 40, char(0x80));
        QByteArray tiff = "II*" + QByteArray(1, '\0') + littleEndian(8 + quint32(pixels.size()), 4) + pixels;
        const quint32 entries[][3] = { { 256, 3, 64 }, { 257, 3, 40 }, { 258, 3, 8 }, { 259, 3, 1 },
                                       { 262, 3, 1 }, { 273, 4, 8 }, { 277, 3, 1 }, { 278, 3, 40 },
                                       { 279, 4, quint32(pixels.size()) } };
        tiff += littleEndian(9, 2);
        for (const auto& e : entries)
            tiff += littleEndian(e[0], 2) + littleEndian(e[1], 2) + littleEndian(1, 4) + littleEndian(e[2], 4);
        for (int i = 0; i <= count; ++i) {
            tiff += littleEndian(i < count ? quint32(tiff.size() + 4) : 0, 4);
            if (i < count)
                tiff += littleEndian(1, 2) + littleEndian(256, 2) + littleEndian(3, 2) + littleEndian(1, 4)
                    + littleEndian(1, 4);
        }
        return tiff;
    }
    if (kind == QLatin1String("comments")) {
        QByteArray gif;
        QString error;
        if (!ImageEncoder::Encode(picture(64, 40, false), ImageEncoder::Format::Gif, {}, &gif, &error))
            return QByteArray();
        // After the header and the global colour table, before the picture.
        const int table = (gif[10] & 0x80) ? 3 << ((gif[10] & 7) + 1) : 0;
        const QByteArray comment("\x21\xfe\x01x\x00", 5);
        return gif.left(13 + table) + comment.repeated(count) + gif.mid(13 + table);
    }
    if (kind == QLatin1String("codeblocks"))
        return Jpeg2000Codestream(8000, 8000, { 1, 0, 64, 1, count });
    if (kind == QLatin1String("tiles"))
        return Jpeg2000Codestream(8000, 8000, { 1, count, 64, 1 });
    if (kind == QLatin1String("components"))
        return Jpeg2000Codestream(8000, 8000, { count, 0, 64, 1 });
    return QByteArray();
}

// A hostile picture of that kind (see the usage above); empty for an
// unknown kind.
QByteArray hostilePicture(const QString& kind)
{
    using namespace HostilePictures;
    constexpr qint64 kMetadata = qint64(400) * 1024 * 1024;
    if (kind == QLatin1String("j2k-precincts"))
        return Jpeg2000TinyPrecincts(8000, 8000, 5);
    if (kind == QLatin1String("j2k-tiles-layers"))
        return Jpeg2000TilesAndLayers(8000, 8000, 125, 5, 1000, 64);
    if (kind == QLatin1String("gif-codes"))
        return GifOfEndlessCodes(10 * 1024);
    if (kind == QLatin1String("exr-channels"))
        return ExrOfManyChannels(2000, 2000, 1000);
    if (kind == QLatin1String("exr-tiles"))
        return ExrOfTinyTiles(8000, 8000);
    if (kind == QLatin1String("tiff-tiles"))
        return TiffOfTinyTiles(4000, 4000);
    if (kind == QLatin1String("tiff-jpeg-strips"))
        return TiffOfJpegStrips(8000, 16, 500, 24);
    if (kind == QLatin1String("tiff-deflate"))
        return TiffOfOneDeflateStrip(8000, 8000);
    if (kind == QLatin1String("bmp-moves"))
        return BmpOfEmptyMoves(100);
    if (kind == QLatin1String("jpeg-comments"))
        return JpegWithComments(kMetadata);
    if (kind == QLatin1String("tiff-xmp"))
        return TiffWithXmp(kMetadata);
    if (kind == QLatin1String("psd-resources"))
        return PsdWithResources(kMetadata);
    if (kind == QLatin1String("exr-comment"))
        return ExrWithComment(kMetadata);
    return QByteArray();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The thumbnail's read, in this process and in a child, runs times each.
int overhead(const QString& path, int runs)
{
    const FolderItemPtr file = FolderItem::FromPath(QDir(path).absolutePath());
    if (!file || runs <= 0)
        return 2;
    std::vector<double> inProcess, inChild;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        const ImageDecoder::Result here = ImageDecoder::Read(*file, QuickPictures::ThumbnailReadSize());
        inProcess.push_back(double(clock.nsecsElapsed()) / 1e6);
        clock.start();
        const ImageDecoder::Result there = DecodingChild::Read(*file, QuickPictures::ThumbnailReadSize());
        inChild.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (here.status != ImageDecoder::Status::Read || there.status != ImageDecoder::Status::Read) {
            std::fprintf(stderr, "bench: the picture was not read\n");
            return 1;
        }
    }
    std::printf("%.1f %.1f\n", median(inProcess), median(inChild));
    return 0;
}

// The file read in a decoding child as the program reads it: reduced for
// the import's thumbnail, or full for the desktop-picture tool's copy.
int childRead(const QString& mode, const QString& path)
{
    const FolderItemPtr file = FolderItem::FromPath(QDir(path).absolutePath());
    if (!file || (mode != QLatin1String("reduced") && mode != QLatin1String("full")))
        return 2;
    const QSize atLeast = mode == QLatin1String("reduced") ? QuickPictures::ThumbnailReadSize() : QSize();
    const ChildMemoryWatch child;
    QElapsedTimer clock;
    clock.start();
    const DecodingChild::Run run = DecodingChild::Decode(*file, atLeast);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    const char* outcomes[] = { "read", "not-a-file", "unreadable", "not-a-picture", "too-large", "stopped" };
    const char* endings[] = { "answered", "out-of-time", "stopped", "failed", "not-started" };
    std::printf("%s %.1f %.0f %s\n", outcomes[int(run.result.status)], ms, double(child.PeakBytes()) / 1048576, endings[int(run.ending)]);
    return 0;
}

// A photo-like picture as a binary PPM of 8 or 16 bits a sample, written
// row by row: sky and ground shaded smoothly, a wavy horizon, soft round
// shapes, fine detail on the ground and a sensor's noise everywhere, so
// that each format packs it about as well as a photograph (PNG to about
// half of its pixels' bytes).
bool writeSource(int width, int height, int bits, const QString& path)
{
    QFile out(path);
    if ((bits != 8 && bits != 16) || width <= 0 || height <= 0 || !out.open(QIODevice::WriteOnly))
        return false;
    const int maximum = bits == 8 ? 255 : 65535;
    out.write(QByteArray("P6\n") + QByteArray::number(width) + ' ' + QByteArray::number(height) + '\n'
              + QByteArray::number(maximum) + '\n');
    constexpr double pi = 3.14159265358979;
    // Detail: products of waves along each axis, of a few sizes.
    constexpr int waves = 3;
    const double periods[waves] = { 7.0, 23.0, 61.0 };
    std::vector<double> across(size_t(waves) * size_t(width)), down(size_t(waves) * size_t(height));
    std::vector<double> horizon(static_cast<size_t>(width));
    for (int k = 0; k < waves; ++k) {
        for (int x = 0; x < width; ++x)
            across[size_t(k) * width + x] = std::sin(2 * pi * x / periods[k] + k);
        for (int y = 0; y < height; ++y)
            down[size_t(k) * height + y] = std::sin(2 * pi * y / (periods[k] * 1.3) + 2 * k);
    }
    for (int x = 0; x < width; ++x)
        horizon[size_t(x)]
            = height * (0.42 + 0.04 * std::sin(2 * pi * x / width * 3) + 0.01 * std::sin(2 * pi * x / width * 17));
    struct Shape {
        double x, y, radius, r, g, b;
    };
    const Shape shapes[] = {
        { 0.2, 0.25, 0.12, 60, 50, -40 }, { 0.7, 0.15, 0.08, 50, 40, 20 }, { 0.35, 0.7, 0.15, -50, 30, -20 },
        { 0.8, 0.65, 0.2, 40, -30, -50 }, { 0.55, 0.5, 0.06, 80, 80, 80 },
    };
    quint32 seed = 2024;
    const auto noise = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        const double a = (seed >> 8) / double(1 << 24);
        seed = seed * 1664525u + 1013904223u;
        const double b = (seed >> 8) / double(1 << 24);
        return a + b - 1.0; // -1..1, mostly near 0
    };
    const double scale = maximum / 255.0;
    QByteArray row(qsizetype(width) * 3 * (bits / 8), '\0');
    auto* bytes = reinterpret_cast<uchar*>(row.data());
    for (int y = 0; y < height; ++y) {
        const double v = double(y) / height;
        for (int x = 0; x < width; ++x) {
            const double u = double(x) / width;
            double c[3];
            double detail = 0;
            for (int k = 0; k < waves; ++k)
                detail += across[size_t(k) * width + x] * down[size_t(k) * height + y] / (k + 1);
            if (y < horizon[size_t(x)]) { // sky
                c[0] = 90 + 80 * v + 3 * detail;
                c[1] = 140 + 60 * v + 3 * detail;
                c[2] = 230 - 30 * v + 2 * detail;
            } else { // ground
                c[0] = 110 - 50 * v + 18 * detail;
                c[1] = 120 - 30 * v + 22 * detail;
                c[2] = 60 - 20 * v + 10 * detail;
            }
            for (const Shape& s : shapes) {
                const double dx = (u - s.x) * width / height, dy = v - s.y;
                const double d = (dx * dx + dy * dy) / (s.radius * s.radius);
                if (d < 1) {
                    const double w = (1 - d) * (1 - d);
                    c[0] += s.r * w;
                    c[1] += s.g * w;
                    c[2] += s.b * w;
                }
            }
            for (int i = 0; i < 3; ++i) {
                const int value = int(std::clamp((c[i] + 4 * noise()) * scale, 0.0, double(maximum)) + 0.5);
                const size_t at = (size_t(x) * 3 + i) * (bits / 8);
                if (bits == 8) {
                    bytes[at] = uchar(value);
                } else {
                    bytes[at] = uchar(value >> 8);
                    bytes[at + 1] = uchar(value);
                }
            }
        }
        if (out.write(row) != row.size())
            return false;
    }
    return out.flush();
}

// The processor time of the process so far, on all its threads, in ms.
double cpuMs()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Writes a PNG copy as the desktop-picture tool does (Qt's writer at its
// default compression), or as the program's own encoder writes PNG for
// speed (fastest); its time in ms, or -1.
double writeCopy(const QImage& image, const QString& path, bool fastest)
{
    QElapsedTimer clock;
    clock.start();
    if (fastest) {
        ImageEncoder::Options options;
        options.pngForSpeed = true;
        QString error;
        return ImageEncoder::Save(image, path, ImageEncoder::Format::Png, options, &error)
            ? double(clock.nsecsElapsed()) / 1e6
            : -1;
    }
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || !QImageWriter(&out, "png").write(image))
        return -1;
    return double(clock.nsecsElapsed()) / 1e6;
}

// Reads a file as the program's decoding does (see the usage above).
int decode(const QString& mode, const QString& path, const QString& copy, bool onlyFast)
{
    const FolderItemPtr file = FolderItem::FromPath(QDir(path).absolutePath());
    if (!file || (mode != QLatin1String("reduced") && mode != QLatin1String("full")))
        return 2;
    const double before = statusMiB("VmSize:");
    const double cpuBefore = cpuMs();
    QElapsedTimer clock;
    clock.start();
    // The import's thumbnail asks for four times its size.
    const QSize atLeast = mode == QLatin1String("reduced") ? QSize(4 * 64, 4 * 40) : QSize();
    const ImageDecoder::Result read = ImageDecoder::Read(*file, atLeast);
    const double readMs = double(clock.nsecsElapsed()) / 1e6;
    const double cpu = cpuMs() - cpuBefore;
    double copyMs = 0, fastMs = 0;
    if (read.status == ImageDecoder::Status::Read && !copy.isEmpty()) {
        copyMs = onlyFast ? 0 : writeCopy(read.image, copy, false);
        fastMs = writeCopy(read.image, copy, true);
        if (copyMs < 0 || fastMs < 0)
            return 1;
    }
    const char* outcomes[] = { "read", "not-a-file", "unreadable", "not-a-picture", "too-large", "stopped" };
    std::printf("%s %.1f %.1f %.1f %.1f %.0f %.0f %.0f\n", outcomes[int(read.status)], readMs, copyMs, fastMs, cpu,
                before, statusMiB("VmHWM:"), statusMiB("VmPeak:"));
    return 0;
}

int make(const QStringList& args, bool claim)
{
    const std::optional<ImageEncoder::Format> format = formatNamed(args.value(0));
    const int width = args.value(1).toInt(), height = args.value(2).toInt();
    if (!format || width <= 0 || height <= 0)
        return 2;
    QString error;
    if (!claim) {
        if (!writePicture(picture(width, height, args.value(3) == QLatin1String("photo")), args.value(0),
                          args.value(3), args.last(), &error)) {
            std::fprintf(stderr, "bench: %s\n", qPrintable(error));
            return 1;
        }
        return 0;
    }
    // A small picture, as the program's encoder writes it, whose header
    // then claims the size.
    QByteArray bytes;
    if (!ImageEncoder::Encode(picture(64, 40, false), *format, {}, &bytes, &error)
        || !RewriteClaimedSize(bytes, *format, quint32(width), quint32(height))) {
        std::fprintf(stderr, "bench: %s\n", qPrintable(error));
        return 1;
    }
    QFile out(args.last());
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return 1;
    return 0;
}

}

int main(int argc, char** argv)
{
    // An import, and a decoding child the program starts, keep to the
    // program's ImageMagick policy, as main puts it first on the path.
    if ((argc == 4 && std::strcmp(argv[1], "import") == 0)
        || (argc == 5 && (std::strcmp(argv[1], "overhead") == 0 || std::strcmp(argv[1], "child") == 0)))
        MagickPolicyPath::PutFirst(MagickPolicyPath::InResources(QDir(QFile::decodeName(argv[2])).absolutePath()
                                                                 + QStringLiteral("/Resources")));
    // A read of its own: Qt's core only, as lean as a process that does
    // nothing else.
    if (argc >= 5 && std::strcmp(argv[1], "decode") == 0) {
        const QString bundle = QDir(QFile::decodeName(argv[2])).absolutePath();
        MagickPolicyPath::PutFirst(MagickPolicyPath::InResources(bundle + QStringLiteral("/Resources")));
        QCoreApplication runtime(argc, argv);
        return decode(QString::fromLocal8Bit(argv[3]), QFile::decodeName(argv[4]),
                      argc >= 6 ? QFile::decodeName(argv[5]) : QString(),
                      argc >= 7 && std::strcmp(argv[6], "fast") == 0);
    }
    if (argc == 6 && std::strcmp(argv[1], "source") == 0)
        return writeSource(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), QFile::decodeName(argv[5])) ? 0 : 1;
    Application::PreparePlatform();
    QApplication runtime(argc, argv);
    QStringList args = runtime.arguments().mid(1);
    const QString mode = args.value(0);
    args.removeFirst();
    if (mode == QLatin1String("make") && args.size() == 5)
        return make(args, false);
    if (mode == QLatin1String("claim") && args.size() == 4)
        return make(args, true);
    if (mode == QLatin1String("hostile") && args.size() == 2) {
        const QByteArray bytes = hostilePicture(args.value(0));
        QFile out(args.value(1));
        return !bytes.isEmpty() && out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() ? 0 : 1;
    }
    if (mode == QLatin1String("busy") && args.size() == 3) {
        const QByteArray bytes = busyPicture(args.value(0), args.value(1).toInt());
        QFile out(args.value(2));
        return !bytes.isEmpty() && out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() ? 0 : 1;
    }
    if (mode == QLatin1String("child") && args.size() == 3) {
        BenchProgram program(QDir(args.value(0)).absolutePath());
        return childRead(args.value(1), args.value(2));
    }
    if (mode == QLatin1String("overhead") && args.size() == 3) {
        BenchProgram program(QDir(args.value(0)).absolutePath());
        return overhead(args.value(1), args.value(2).toInt());
    }
    if (mode != QLatin1String("import") || args.size() != 2) {
        std::fprintf(stderr, "usage: %s make FORMAT WIDTH HEIGHT photo|flat PATH\n"
                             "       %s claim FORMAT WIDTH HEIGHT PATH\n"
                             "       %s busy scans|chunks|ifds|comments|codeblocks|tiles|components COUNT PATH\n"
                             "       %s hostile KIND PATH\n"
                             "       %s import BUNDLE_DIR PATH\n"
                             "       %s overhead BUNDLE_DIR PATH RUNS\n"
                             "       %s child BUNDLE_DIR reduced|full PATH\n"
                             "       %s source WIDTH HEIGHT 8|16 PATH\n"
                             "       %s decode BUNDLE_DIR reduced|full PATH [PNG_COPY [fast]]\n",
                     argv[0], argv[0], argv[0], argv[0], argv[0], argv[0], argv[0], argv[0], argv[0]);
        return 2;
    }

    BenchProgram program(QDir(args.value(0)).absolutePath());
    QCoreApplication::processEvents();

    const FolderItemPtr file = FolderItem::FromPath(QDir(args.value(1)).absolutePath());
    const double before = statusMiB("VmRSS:");
    const ChildMemoryWatch child;
    QElapsedTimer clock;
    clock.start();
    const QuickPictures::ImportOutcome outcome = QuickPictures::Import(*file);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    const double peak = statusMiB("VmHWM:");
    const char* names[] = { "imported", "refused", "thumbnail-not-written", "not-stored", "ended-for-quit" };
    std::printf("%s %.1f %.0f %.0f %.0f\n", names[int(outcome)], ms, before, peak,
                double(child.PeakBytes()) / (1024 * 1024));
    return 0;
}

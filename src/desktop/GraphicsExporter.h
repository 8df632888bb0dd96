#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <memory>

// A graphics exporter: saves a picture as an image file of one of the
// platform's four-character file types.
//
//   "BMPf"  BMP, 24-bit         "8BPS"  Photoshop (PSD), 8-bit RGB
//   "JPEG"  JPEG                ".SGI"  SGI, 8-bit RGB
//   "PNGf"  PNG, 8-bit RGB,     "TPIC"  Targa (TGA), 24-bit
//           packed for speed
//
// Codes are case-exact. Pictures are written as opaque RGB; alpha is
// dropped. Files are written atomically (see ImageEncoder).
class GraphicsExporter {
public:
    virtual ~GraphicsExporter() = default;

    // The exporter for a file type, or none for a type this platform does
    // not export. Reached through the GraphicsExporterProvider seam.
    static std::unique_ptr<GraphicsExporter> ForFileType(const QByteArray& fileType);

    // Compression quality on the codec scale 0..1024: 0 lowest, 256 low,
    // 512 normal, 768 high, 1023 maximum, 1024 lossless. Only JPEG uses it:
    // 1024 gives JPEG quality 100 with full-resolution chroma, any other
    // value q gives q*100/1023 clamped to 1..100. Unset: the encoder's default.
    virtual void SetCompressionQuality(int quality) = 0;
    // The file type written; an exporter starts with the type it was made
    // for. A type it does not know makes SaveToFile fail.
    virtual void SetOutputFileType(const QByteArray& fileType) = 0;
    // The file's creator code. Linux files carry none, so it is only kept.
    virtual void SetOutputFileCreator(const QByteArray& creator) = 0;
    // Writes the picture to path. True when the file was written; on false
    // no file is left behind and an existing file at path is unchanged.
    virtual bool SaveToFile(const QImage& picture, const QString& path) = 0;
    // True when file, the bytes of an image file, is already what SaveToFile
    // would make of the picture it holds: the output file type, the same
    // depth and channels (no alpha), and nothing that SaveToFile leaves out
    // (text, colour profile, gamma, transparency), every part of it whole.
    virtual bool TakesAsItIs(const QByteArray& file) const = 0;
    // Writes such a file to path unchanged, without decoding or encoding the
    // picture, as SaveToFile writes: atomically, with the mode SaveToFile
    // gives it, and on false no file left behind and an existing one
    // unchanged. A file the exporter does not take as it is is not written.
    virtual bool SaveAsItIs(const QByteArray& file, const QString& path) = 0;
    // Why the last save failed, in one line that names the file and
    // gives the system's reason where it could not be written (such as
    // "cannot write PATH: No space left on device"); empty after a success.
    virtual QString LastError() const = 0;
};

// The seam that makes exporters; tests install a fake that hands out
// recording exporters.
class GraphicsExporterProvider {
public:
    virtual ~GraphicsExporterProvider() = default;
    virtual std::unique_ptr<GraphicsExporter> ForFileType(const QByteArray& fileType) = 0;
};

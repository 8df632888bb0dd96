#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

// Checking picture files the capture tool wrote.

// The bytes a file of a capture type ("bmp", "gif", "jpg", "jp2", "exr",
// "pdf", "png", "psd", "tiff") begins with; empty for another type.
QByteArray CaptureTypeSignature(const QString& type);

// The size of a picture file in pixels, read from its own header (a PDF's
// one page in points, which the tool makes one per pixel); invalid when the
// bytes are no picture.
QSize PictureFileSize(const QByteArray& bytes);

class QColor;
class QImage;

// Writes a picture of one colour and that size at path in an ImageMagick
// coder's format ("TIFF", "EXR"); a file that cannot be written fails the
// running test.
void WriteMagickPicture(const QString& path, const char* coder, const QColor& colour, QSize size);

// The one picture a PDF file embeds, as an independent reader (poppler's
// pdfimages) takes it out, sample for sample; a null picture when the file
// does not hold exactly one, or the reader is missing. *why says what went
// wrong then.
QImage PdfEmbeddedPicture(const QString& pdfPath, QString* why = nullptr);

#pragma once

#include <QByteArray>
#include <QString>
#include <array>

// The six export formats of the Partial shot window, in the order of its
// format radio buttons (row i is radio button i). The capture itself is
// always a PNG picture; the chosen row decides how the cut rectangle is
// saved, through the graphics exporter of the row's file type.
struct ExportFormat {
    QString caption;     // the radio button's caption ("PNG")
    QString storedValue; // how the settings hold it: the row's index + 1 ("3")
    QString extension;   // the file-name extension, dot included, four characters (".png")
    QString filter;      // the save dialog's filter: a file type name twice (";"-separated)
    QByteArray fileType; // the graphics exporter's four-character file type ("PNGf")
    int quality;         // the compression quality to set, or kNoQuality
};

// A row that sets no compression quality on its exporter.
constexpr int kNoQuality = -1;

using ExportFormatRows = std::array<ExportFormat, 6>;

// BMP, JPEG (quality 1024, lossless), PNG, PSD, SGI, TGA.
const ExportFormatRows& ExportFormatTable();

// PNG, the row for any stored value that names no row.
constexpr int kExportFormatFallback = 2;

// The row whose stored value equals the text exactly; the PNG row for any
// other text ("", "0", "7", " 2").
int ExportFormatIndex(const QString& storedValue);

// The creator code every exported file is given.
inline const QByteArray kExportFileCreator = QByteArrayLiteral("DIRU");

#pragma once

#include <QString>
#include <array>

// The nine capture formats of the Folder shot and Quick shot windows, in
// the order of their format radio buttons (row i is radio button i).
struct CaptureFormat {
    QString caption;     // the radio button's caption ("PNG")
    QString storedValue; // how the settings hold it: the row's index + 1 ("7")
    QString typeOption;  // the capture tool's type option, leading blank included (" -tpng")
    QString extension;   // the file-name extension, dot included, always four characters (".png")
    QString filter;      // the save dialog's filter: a file type name twice (";"-separated)
};

using CaptureFormatRows = std::array<CaptureFormat, 9>;

// The table itself: BMP, GIF, JPEG, JPEG-2000, OpenEXR, PDF, PNG, PSD, TIFF.
const CaptureFormatRows& CaptureFormatTable();

// PNG, the row for any stored value that names no row.
constexpr int kCaptureFormatFallback = 6;

// The row whose stored value equals the text exactly; the PNG row for any
// other text ("", "0", "10", " 7").
int CaptureFormatIndex(const QString& storedValue);

// The index of the row of a format table (rows with a storedValue) whose
// stored value equals the text exactly; fallback for any other text.
template <class Rows>
int StoredFormatIndex(const Rows& rows, const QString& storedValue, int fallback)
{
    for (int i = 0; i < int(rows.size()); ++i) {
        if (rows[size_t(i)].storedValue == storedValue)
            return i;
    }
    return fallback;
}

#pragma once

#include <QByteArray>
#include <QString>

#include "framework/FolderItem.h"
#include "framework/RecordSet.h"
#include "quickshot/Thumbnail.h"

// The quick pictures: the rows of table Quick in the "Data" file, one per
// picture slot of the Quick shot window (at most nine). A row holds the
// picture file's name without edge blanks (x1) and its absolute path exactly
// as it is (x2), a 64 x 40 JPEG thumbnail
// (x3), two empty texts (x4, x5) and the short date and long time texts of
// its import (theDate, theTime).
//
// The date and time show when a picture came in; they are not its identity,
// since two pictures imported within the same second share them. A row is
// picked by its row number (SQLite's rowid) together with those two texts,
// so each picture is reached on its own and rows stored earlier need no
// change. Every value of a statement is bound, never written into its text.
namespace QuickPictures {

constexpr int SlotCount = 9;

// The columns of a row as the slots' list holds them, in this order.
enum Cell { Name = 0, Path = 1, ThumbnailBytes = 2, Date = 5, Time = 6, RowId = 7 };

// How an import ended.
enum class ImportOutcome { Imported, NotAPicture, ThumbnailNotWritten, NotStored, EndedForQuit };

// Imports the picture file: decodes it, saves its thumbnail as "Temp0.jpg"
// in the data folder, reads the bytes back, inserts the row and deletes
// "Temp0.jpg". A file that holds no readable picture (a folder, a pipe or
// device, a picture beyond the size limits) writes nothing.
// ThumbnailNotWritten: "Temp0.jpg" could not be written or read back
// (something else stands at its name, say; *error tells what); nothing is
// stored. NotStored: the insert failed (the data file's error tells why).
// EndedForQuit: the program is to quit (a quit signal, the session's end,
// taken in as the decoding goes, since the event loop waits meanwhile): the
// decoding was given up and nothing is stored.
// Only the "Temp0.jpg" the import wrote itself is ever removed.
ImportOutcome Import(const FolderItem& file, QString* error = nullptr);

// The message that a thumbnail's temporary file ("Temp0.jpg" of the import,
// "Temp1.jpg" of the slots' reload) could not be written or read back;
// error: the place and the system's reason.
QString ThumbnailNotWrittenMessage(const QString& error);

// Every row, in the order of import: x1, x2, x3, x4, x5, theDate, theTime,
// and the row number. None when the select fails.
RecordSetPtr SelectAll();

// The thumbnail bytes of one row ("" when there is none).
QByteArray Thumbnail(const QString& rowId, const QString& date, const QString& time);

// Removes one row, or all. False when the statement failed (the data
// file's error tells why).
bool Remove(const QString& rowId, const QString& date, const QString& time);
bool RemoveAll();

}

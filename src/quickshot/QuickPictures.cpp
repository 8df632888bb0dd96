/*
 * Reads and writes the quick-picture rows of table Quick through the application's second
 * database. Each function fetches that database anew and returns an empty or false result when it
 * is absent. Import decodes the file into a thumbnail, sends its JPEG bytes through a scratch file
 * and inserts one row. SelectAll, Thumbnail and Remove read or delete rows, picking a row by its
 * row-id text together with its stored date and time texts.
 */
#include "quickshot/QuickPictures.h"

#include <QVariant>

#include "core/App.h"
#include "framework/Application.h"
#include "framework/Database.h"
#include "framework/Date.h"
#include "framework/Picture.h"
#include "framework/ScratchFile.h"
#include "framework/Text.h"

namespace QuickPictures {

namespace {

Database* data()
{
    return App::instance().myDB2.get();
}

// The row number as the statement's value (0, which no row has, when the
// text holds none).
QVariant rowNumber(const QString& rowId)
{
    bool ok = false;
    // Blanks at the edges are dropped first, so " 42 " binds 42, while "4x" or "" fails and binds
    // 0.
    const qlonglong id = rowId.trimmed().toLongLong(&ok);
    return QVariant(ok ? id : 0LL);
}

}

ImportOutcome Import(const FolderItem& file, QString* error)
{
    ImageDecoder::Status status = ImageDecoder::Status::Read;
    PicturePtr thumbnail = ThumbnailOf(file, &status, [] { return Application::QuitComing(); });
    // Checked before the null thumbnail, since a stopped decode also gives no thumbnail; this
    // order tells a quit apart from a file that holds no picture.
    if (status == ImageDecoder::Status::Stopped)
        return ImportOutcome::EndedForQuit;
    if (!thumbnail)
        return ImportOutcome::NotAPicture;

    // The thumbnail goes through "Temp0.jpg"; a thumbnail that cannot make
    // that way is not stored at all, rather than stored without a picture.
    const FolderItemPtr dataFolder = App::instance().dFdr;
    ScratchFile temp(dataFolder ? dataFolder->Child(QStringLiteral("Temp0.jpg")) : nullptr);
    QByteArray bytes;
    // ReadBack runs only after Write succeeds, and the bytes stored are the ones read back from
    // the file.
    if (!temp.Write(thumbnail->JPEGData()) || !temp.ReadBack(&bytes)) {
        if (error)
            *error = temp.ErrorMessage();
        return ImportOutcome::ThumbnailNotWritten;
    }

    const ::Date now;
    DatabaseRecord record;
    record.SetColumn(QStringLiteral("x1"), file.Name().trimmed());
    // The path exactly as it is, so that it still names the file when the
    // file's name ends with a blank (the name shown is trimmed).
    record.SetColumn(QStringLiteral("x2"), file.AbsolutePath());
    record.SetBlobColumn(QStringLiteral("x3"), bytes);
    record.SetColumn(QStringLiteral("x4"), QString());
    record.SetColumn(QStringLiteral("x5"), QString());
    record.SetColumn(QStringLiteral("theDate"), now.ShortDate());
    record.SetColumn(QStringLiteral("theTime"), now.LongTime());
    Database* db = data();
    // With no database, stored is false and the import reports NotStored.
    const bool stored = db && db->InsertRecord(QStringLiteral("Quick"), record);

    // Deleted whether or not the insert succeeded, since the bytes are already held in memory.
    temp.Delete();
    return stored ? ImportOutcome::Imported : ImportOutcome::NotStored;
}

QString ThumbnailNotWrittenMessage(const QString& error)
{
    // The error is appended straight after "to ", so it should begin with the place.
    return QStringLiteral("An error occured") + EndOfLine + EndOfLine + QStringLiteral("The thumbnail could not be written to ")
        + error;
}

RecordSetPtr SelectAll()
{
    Database* db = data();
    if (!db)
        return nullptr;
    // The column positions match the Cell values: x1 is 0, x2 is 1, x3 is 2, theDate is 5, theTime
    // is 6 and rowid is 7.
    return db->SQLSelect(QStringLiteral(
        "SELECT x1,x2,x3,x4,x5,theDate,theTime,rowid FROM Quick ORDER BY rowid"));
}

QByteArray Thumbnail(const QString& rowId, const QString& date, const QString& time)
{
    Database* db = data();
    if (!db)
        return QByteArray();
    RecordSetPtr records = db->SQLSelect(
        QStringLiteral("SELECT x3 FROM Quick WHERE rowid=? AND theDate=? AND theTime=?"),
        { rowNumber(rowId), date, time });
    if (!records)
        return QByteArray();
    QByteArray bytes;
    // No matching row leaves Eof true, so the result is empty.
    if (!records->Eof()) {
        if (DatabaseField* field = records->Field(QStringLiteral("x3")))
            bytes = field->BinaryValue();
    }
    records->Close();
    return bytes;
}

bool Remove(const QString& rowId, const QString& date, const QString& time)
{
    Database* db = data();
    return db && db->SQLExecute(
        QStringLiteral("DELETE FROM Quick WHERE rowid=? AND theDate=? AND theTime=?"),
        { rowNumber(rowId), date, time });
}

bool RemoveAll()
{
    Database* db = data();
    return db && db->SQLExecute(QStringLiteral("DELETE FROM Quick"));
}

}

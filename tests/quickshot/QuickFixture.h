#pragma once

// What the Quick shot tests share: the program started with its fakes (see
// AppFixture), a fixed clock, a folder for picture files, and quick
// pictures put into the "Data" file as an import leaves them.

#include <QColor>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <QBuffer>
#include <QFileInfo>

#include "desktop/ImageEncoder.h"
#include "framework/Database.h"
#include "support/AppFixture.h"
#include "support/FixedClock.h"
#include "support/TestFiles.h"

class QuickFixture : public AppFixture {
protected:
    // A picture file of that size and colour in the test's picture folder
    // (PNG unless the name says otherwise: bmp, gif, jpg, jp2, exr, pdf, psd,
    // tif, sgi, tga by their extension); its absolute path.
    QString MakePicture(const QString& name, int width = 40, int height = 30,
                        const QColor& colour = Qt::red);
    // A file holding bytes; its absolute path.
    QString MakeFile(const QString& name, const QByteArray& bytes);
    QString PictureFolder() const { return m_pictures.path(); }

    // Adds a row to table Quick of "Data" as an import does (the program
    // need not run): the file's name and path, a thumbnail of that colour
    // (none: no x3), and the date and time texts given.
    static void AddQuickPicture(const QString& path, const QColor& thumbnail,
                                const QString& date = QStringLiteral("24/05/2024"),
                                const QString& time = QStringLiteral("14:03:09"));
    // The rows of table Quick as "x1|x2|theDate|theTime", in rowid order.
    static QStringList QuickRows();
    // The colour at the middle of a stored thumbnail's left part.
    static QColor ThumbnailColour(const QByteArray& jpeg);

    FixedClock clock;

private:
    QTemporaryDir m_pictures;
};

inline QString QuickFixture::MakePicture(const QString& name, int width, int height, const QColor& colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = m_pictures.path() + QLatin1Char('/') + name;
    const QString type = QFileInfo(name).suffix().toLower();
    const std::optional<ImageEncoder::Format> format = type == QLatin1String("sgi") ? ImageEncoder::Format::Sgi
        : type == QLatin1String("tga") ? ImageEncoder::Format::Tga
        : ImageEncoder::CaptureType(type).value_or(ImageEncoder::Format::Png);
    QString error;
    EXPECT_TRUE(ImageEncoder::Save(image, path, *format, {}, &error)) << error.toStdString();
    return path;
}

inline QString QuickFixture::MakeFile(const QString& name, const QByteArray& bytes)
{
    const QString path = m_pictures.path() + QLatin1Char('/') + name;
    WriteTestFile(path, bytes);
    return path;
}

inline void QuickFixture::AddQuickPicture(const QString& path, const QColor& thumbnail, const QString& date,
                                          const QString& time)
{
    DatabasePtr db = OpenDataFile();
    ASSERT_TRUE(db);
    DatabaseRecord record;
    record.SetColumn(QStringLiteral("x1"), QFileInfo(path).fileName());
    record.SetColumn(QStringLiteral("x2"), path);
    if (thumbnail.isValid()) {
        QImage image(64, 40, QImage::Format_RGB32);
        image.fill(thumbnail);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG");
        record.SetBlobColumn(QStringLiteral("x3"), bytes);
    }
    record.SetColumn(QStringLiteral("x4"), QString());
    record.SetColumn(QStringLiteral("x5"), QString());
    record.SetColumn(QStringLiteral("theDate"), date);
    record.SetColumn(QStringLiteral("theTime"), time);
    ASSERT_TRUE(db->InsertRecord(QStringLiteral("Quick"), record));
}

inline QStringList QuickFixture::QuickRows()
{
    QStringList rows;
    DatabasePtr db = OpenDataFile();
    if (!db)
        return rows;
    RecordSetPtr records = db->SQLSelect(QStringLiteral("SELECT x1,x2,theDate,theTime FROM Quick ORDER BY rowid"));
    if (!records)
        return rows;
    for (; !records->Eof(); records->MoveNext()) {
        QStringList cells;
        for (int i = 1; i <= 4; ++i)
            cells << records->IdxField(i)->StringValue();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

inline QColor QuickFixture::ThumbnailColour(const QByteArray& jpeg)
{
    const QImage image = QImage::fromData(jpeg, "JPEG");
    if (image.isNull())
        return QColor();
    return image.pixelColor(8, image.height() / 2);
}

#pragma once

#include <QByteArray>
#include <memory>

class QFile;

// A stream of raw bytes on a file (see FolderItem::OpenAsBinaryFile).
class BinaryStream {
public:
    ~BinaryStream();
    // Everything from the current position to the end.
    QByteArray ReadAll();
    QByteArray Read(qint64 count);
    // False when not everything could be written.
    bool Write(const QByteArray& bytes);
    // True at the end of the file ("EOF"; the name EOF itself is the C
    // library's macro).
    bool Eof() const;
    qint64 Length() const;
    // Flushes and closes; later calls read and write nothing.
    void Close();

    explicit BinaryStream(std::unique_ptr<QFile> file);

private:
    std::unique_ptr<QFile> m_file;
};

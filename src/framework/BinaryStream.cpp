/*
 * Wraps an owned QFile and checks it before every use, so once Close has reset it, reads give
 * empty arrays, Write gives false, Eof gives true and Length gives 0.
 */
#include "framework/BinaryStream.h"

#include <QFile>

BinaryStream::BinaryStream(std::unique_ptr<QFile> file) : m_file(std::move(file)) { }

BinaryStream::~BinaryStream()
{
    Close();
}

QByteArray BinaryStream::ReadAll()
{
    return m_file ? m_file->readAll() : QByteArray();
}

QByteArray BinaryStream::Read(qint64 count)
{
    return m_file && count > 0 ? m_file->read(count) : QByteArray();
}

bool BinaryStream::Write(const QByteArray& bytes)
{
    // Success means every byte was written, not just some of them.
    return m_file && m_file->isWritable() && m_file->write(bytes) == bytes.size();
}

bool BinaryStream::Eof() const
{
    return !m_file || m_file->atEnd();
}

qint64 BinaryStream::Length() const
{
    return m_file ? m_file->size() : 0;
}

void BinaryStream::Close()
{
    if (m_file) {
        m_file->close();
        m_file.reset();
    }
}

/*
 * Keeps a helper process's output in a temporary log file opened at construction and named to the
 * process in append mode. On destruction, only if the current test has failed, the file's last 64
 * KiB are copied to stderr between two marker lines.
 */
#include "support/KeptOutput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <gtest/gtest.h>

KeptOutput::KeptOutput(const QString& name)
    : m_name(name)
    , m_file(QDir::tempPath() + QStringLiteral("/quorvane-said-XXXXXX.log"))
{
    // Made now, so that the process can open it by name.
    if (!m_file.open())
        std::fprintf(stderr, "what %s says cannot be kept: %s\n", qPrintable(name), qPrintable(m_file.errorString()));
}

KeptOutput::~KeptOutput()
{
    if (!::testing::Test::HasFailure() || !m_file.isOpen())
        return;
    // File size against the tail's size tells whether the shown part is cut: a 100000-byte log
    // shows its last 65536 bytes.
    const qint64 size = QFileInfo(m_file.fileName()).size();
    QByteArray shown = Tail();
    const QString part = size > shown.size() ? QStringLiteral(" (its last %1 of %2 bytes)").arg(shown.size()).arg(size) : QString();
    if (!shown.isEmpty() && !shown.endsWith('\n'))
        shown += '\n';
    std::fprintf(stderr, "---- what %s said%s:\n", qPrintable(m_name), qPrintable(part));
    std::fwrite(shown.constData(), 1, size_t(shown.size()), stderr);
    std::fprintf(stderr, "---- (the end of what %s said)\n", qPrintable(m_name));
    std::fflush(stderr);
}

void KeptOutput::Into(QProcess& process, Channels channels)
{
    if (!m_file.isOpen())
        return;
    // Merged mode sends standard error into standard output, so one file gets both; appending
    // keeps what the file already holds.
    if (channels == Channels::Both) {
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setStandardOutputFile(m_file.fileName(), QIODevice::Append);
    } else {
        process.setStandardErrorFile(m_file.fileName(), QIODevice::Append);
    }
}

QByteArray KeptOutput::Tail(qint64 maxBytes) const
{
    // A second handle reads the file by name, leaving m_file's own position where it was.
    QFile file(m_file.fileName());
    if (!m_file.isOpen() || !file.open(QIODevice::ReadOnly))
        return {};
    if (file.size() > maxBytes)
        file.seek(file.size() - maxBytes);
    return file.readAll();
}

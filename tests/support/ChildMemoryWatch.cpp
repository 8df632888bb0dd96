/*
 * Polls the process table from a thread of its own until the destructor sets m_stop, keeping the
 * largest high-water mark seen in any child running the decoding tool. m_thread is declared last,
 * so m_stop and m_peak are set up before watch starts.
 */
#include "support/ChildMemoryWatch.h"

#include <QByteArray>
#include <QFile>
#include <chrono>
#include <unistd.h>

#include "desktop/DecodingChild.h"

namespace {

QByteArray contents(const QByteArray& path)
{
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}

ChildMemoryWatch::ChildMemoryWatch() : m_thread([this] { watch(); }) { }

ChildMemoryWatch::~ChildMemoryWatch()
{
    m_stop = true;
    m_thread.join();
}

void ChildMemoryWatch::watch()
{
    // The children of the thread that starts them, this process's first.
    const QByteArray self = QByteArray::number(::getpid());
    const QByteArray children = "/proc/" + self + "/task/" + self + "/children";
    while (!m_stop) {
        // Empty entries from the split are skipped, as are children whose comm is not the tool's
        // name.
        for (const QByteArray& child : contents(children).split(' ')) {
            if (child.trimmed().isEmpty() || contents("/proc/" + child.trimmed() + "/comm").trimmed() != DecodingChild::ToolName)
                continue;
            for (const QByteArray& line : contents("/proc/" + child.trimmed() + "/status").split('\n')) {
                if (line.startsWith("VmHWM:")) {
                    // "VmHWM:     5120 kB" gives 5120, and times 1024 that is 5,242,880 bytes;
                    // only one thread writes m_peak.
                    const qint64 bytes = line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
                    if (bytes > m_peak)
                        m_peak = bytes;
                }
            }
        }
        // A child that lives less than the 2 ms between passes can go unseen.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

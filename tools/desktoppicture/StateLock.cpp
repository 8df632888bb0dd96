#include "StateLock.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "PrivateFiles.h"

StateLock::StateLock(const QString& stateFolder)
{
    if (stateFolder.isEmpty() || !PrivateFiles::MakeStateFolder(stateFolder))
        return;
    const QByteArray path = QFile::encodeName(stateFolder + QStringLiteral("/desktop-setting.lock"));
    m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0)
        return;
    while (::flock(m_fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(m_fd);
            m_fd = -1;
            return;
        }
    }
}

StateLock::~StateLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

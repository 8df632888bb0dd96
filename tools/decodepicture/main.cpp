// decodepicture: reads one picture file for the program, which starts it
// (desktop/DecodingChild.h), and hands back what it read.
//
//   decodepicture --data-memory BYTES --cpu-seconds N [--at-least WxH] -- PATH
//
// Before anything of the file is read it holds itself to its limits: BYTES
// of data memory, N seconds of CPU time, no core file, no file it writes
// larger than a picture file may be; and it ends when the process that
// started it ends. Descriptor 4, its private folder, it keeps open: the
// folder is in use while it runs. Then it reads the picture at the
// absolute path PATH as ImageDecoder::Read does (reduced to no less than
// WxH when given), and
// writes on descriptor 3 first the size the file's header gives, then what
// the read gave (desktop/DecodeAnswer.h).
//
// Exit status: 0 answered, 1 the answer could not be written, 2 usage error
// or limits that could not be set.
#include <QByteArray>
#include <QFile>
#include <QSize>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "desktop/DecodeAnswer.h"
#include "desktop/ImageDecoder.h"
#include "desktop/PictureLimits.h"
#include "desktop/SanitizedBuild.h"

namespace {

constexpr int kAnswerFd = 3;

int usage()
{
    std::fprintf(stderr, "usage: decodepicture --data-memory BYTES --cpu-seconds N [--at-least WxH] -- ABSOLUTE-PATH\n");
    return 2;
}

qint64 number(const char* text)
{
    bool ok = false;
    const qint64 value = QByteArray(text).toLongLong(&ok);
    return ok && value > 0 ? value : -1;
}

QSize size(const char* text)
{
    const QList<QByteArray> sides = QByteArray(text).split('x');
    bool okWidth = false, okHeight = false;
    const int width = sides.value(0).toInt(&okWidth), height = sides.value(1).toInt(&okHeight);
    return sides.size() == 2 && okWidth && okHeight && width > 0 && height > 0 ? QSize(width, height) : QSize();
}

// Lowers a limit to soft (hard), or to what it allows already when that is less.
bool lower(int resource, rlim_t soft, rlim_t hard)
{
    rlimit now;
    if (::getrlimit(resource, &now) != 0)
        return false;
    const rlimit wanted { std::min(soft, now.rlim_max), std::min(hard, now.rlim_max) };
    return ::setrlimit(resource, &wanted) == 0;
}

bool holdToLimits(qint64 memory, qint64 cpuSeconds)
{
#ifndef QUORVANE_ADDRESS_SANITIZER
    // The data memory: the heap, anonymous maps and threads' stacks, what a
    // decoder takes however it takes it. (With AddressSanitizer, whose
    // runtime has mapped terabytes already, the program watches instead.)
    if (!lower(RLIMIT_DATA, rlim_t(memory), rlim_t(memory)))
        return false;
#else
    (void)memory;
#endif
    // SIGXCPU at the limit, SIGKILL a second later.
    return lower(RLIMIT_CPU, rlim_t(cpuSeconds), rlim_t(cpuSeconds) + 1) && lower(RLIMIT_CORE, 0, 0)
        && lower(RLIMIT_FSIZE, rlim_t(PictureLimits::MaxFileBytes), rlim_t(PictureLimits::MaxFileBytes));
}

}

int main(int argc, char** argv)
{
    qint64 memory = -1, cpuSeconds = -1;
    QSize atLeast;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option == "--") {
            if (i + 2 == argc)
                path = argv[i + 1];
            break;
        }
        if (i + 1 == argc)
            return usage();
        if (option == "--data-memory")
            memory = number(argv[++i]);
        else if (option == "--cpu-seconds")
            cpuSeconds = number(argv[++i]);
        else if (option == "--at-least" && (atLeast = size(argv[++i])).isValid())
            continue;
        else
            return usage();
    }
    if (!path || path[0] != '/' || memory <= 0 || cpuSeconds <= 0 || ::fcntl(kAnswerFd, F_GETFD) < 0)
        return usage();
    if (!holdToLimits(memory, cpuSeconds)) {
        std::fprintf(stderr, "decodepicture: the limits could not be set: %s\n", std::strerror(errno));
        return 2;
    }
    // Nothing is left to read for once the program has gone. (Gone before
    // this, it has closed the answer's pipe, whose first write ends this.)
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // In a process group of its own, which is not the terminal's: what a
    // decoder says on the terminal must not stop it (with "stty tostop").
    ::signal(SIGTTOU, SIG_IGN);

    const FolderItemPtr file = FolderItem::FromPath(QFile::decodeName(path));
    if (!file)
        return usage();
    if (!DecodeAnswer::WriteAnnouncement(kAnswerFd, ImageDecoder::HeaderSize(*file)))
        return 1;
    const ImageDecoder::Result result = ImageDecoder::Read(*file, atLeast);
    return DecodeAnswer::WriteResult(kAnswerFd, result) ? 0 : 1;
}

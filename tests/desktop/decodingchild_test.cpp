// Pictures read in a child process of their own: read as the decoders read
// them in this process, refused as they refuse them; a child that runs out
// of time or memory, is stopped, is killed or answers what no decoder gives
// hands back no picture, leaves nothing behind, and the next read works.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/kcmp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "desktop/DecodeBudget.h"
#include "desktop/DecodingChild.h"
#include "desktop/ImageDecoder.h"
#include "desktop/ImageEncoder.h"
#include "desktop/PictureLimits.h"
#include "desktop/SanitizedBuild.h"
#include "framework/Seam.h"
#include "support/ChildMemoryWatch.h"
#include "support/ChildProcesses.h"
#include "support/EnvGuard.h"
#include "support/FakeBundle.h"
#include "support/HostilePictures.h"
#include "support/PictureBombs.h"
#include "support/QuarterPictures.h"
#include "support/TestDecodeBudget.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

namespace {

using Format = ImageEncoder::Format;
using Status = ImageDecoder::Status;
using Ending = DecodingChild::Ending;

QList<pid_t> ChildrenNamed(const char* name)
{
    QList<pid_t> children;
    for (const qint64 pid : ChildProcessesNamed(::getpid(), QString::fromLatin1(name)))
        children << pid_t(pid);
    return children;
}

QList<pid_t> DecodingChildren()
{
    return ChildrenNamed(DecodingChild::ToolName);
}

// The CPU time of this process's ended children, in milliseconds.
qint64 ChildrenCpuMs()
{
    rusage usage {};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    const auto ms = [](const timeval& t) { return qint64(t.tv_sec) * 1000 + t.tv_usec / 1000; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// This process's open descriptors.
QList<int> OwnDescriptors()
{
    QList<int> descriptors;
    for (const QString& fd : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System))
        descriptors << fd.toInt();
    return descriptors;
}

enum class Shared { No, Yes, Unknown };

// Whether the descriptor fd of the process pid is one open file (one open
// file description) with this process's descriptor own, as a descriptor
// inherited from here is, whatever its number and whatever file it names.
// One closed meanwhile shares nothing.
Shared SharedFile(pid_t pid, int fd, int own)
{
    const long order = ::syscall(SYS_kcmp, pid, ::getpid(), KCMP_FILE, fd, own);
    if (order == 0)
        return Shared::Yes;
    if (order > 0 || errno == EBADF)
        return Shared::No;
    return Shared::Unknown;
}

class DecodingChildTest : public ::testing::Test {
protected:
    DecodingChildTest()
    {
        // The child's private folder goes into a temporary folder of the
        // test's own, which must be empty again after every read.
        qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    }

    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = folder.filePath(name);
        WriteTestFile(path, bytes);
        return path;
    }
    static DecodingChild::Run Decode(const QString& path, const QSize& atLeast = QSize(),
                                     const std::function<bool()>& stop = {})
    {
        return DecodingChild::Decode(*FolderItem::FromPath(path), atLeast, stop);
    }
    QStringList LeftBehind() const
    {
        return QDir(temporary.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    }
    // The run ended as expected and left nothing behind.
    void ExpectNothingLeft(const char* what)
    {
        EXPECT_TRUE(DecodingChildren().isEmpty()) << what;
        EXPECT_EQ(LeftBehind(), QStringList()) << what;
    }

    QTemporaryDir folder;
    QTemporaryDir temporary;
    EnvGuard tmpdir { "TMPDIR" };
    FakeBundle bundle { TestEnvironment::bundleDir() };
    ScopedFake<BundleLocation> bundleFake { &bundle };
};

// The largest difference of two pictures' channels, as 8-bit RGBA.
int Difference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 256;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
    int most = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            most = std::max({ most, std::abs(qRed(p[col]) - qRed(q[col])), std::abs(qGreen(p[col]) - qGreen(q[col])),
                              std::abs(qBlue(p[col]) - qBlue(q[col])), std::abs(qAlpha(p[col]) - qAlpha(q[col])) });
        }
    }
    return most;
}

TEST_F(DecodingChildTest, EveryFormatIsReadAsTheDecodersReadItHere)
{
    const struct {
        Format format;
        const char* extension;
    } formats[] = {
        { Format::Png, "png" }, { Format::Jpeg, "jpg" }, { Format::Gif, "gif" }, { Format::Bmp, "bmp" },
        { Format::Jp2, "jp2" }, { Format::Exr, "exr" }, { Format::Psd, "psd" }, { Format::Tiff, "tif" },
        { Format::Sgi, "sgi" }, { Format::Tga, "tga" },
    };
    for (const auto& f : formats) {
        const QString path = Write(QStringLiteral("quarters.") + f.extension, EncodedPicture(Quarters(640, 400), f.format));
        // Whole, and reduced as a thumbnail reads it.
        for (const QSize& atLeast : { QSize(), QSize(256, 160) }) {
            SCOPED_TRACE(std::string(f.extension) + (atLeast.isValid() ? " reduced" : " whole"));
            const ImageDecoder::Result here = ImageDecoder::Read(*FolderItem::FromPath(path), atLeast);
            const DecodingChild::Run there = Decode(path, atLeast);
            ASSERT_EQ(here.status, Status::Read);
            EXPECT_EQ(there.ending, Ending::Answered);
            EXPECT_EQ(there.result.status, Status::Read);
            EXPECT_EQ(there.result.size, QSize(640, 400));
            EXPECT_EQ(there.result.image.size(), here.image.size());
            EXPECT_LE(Difference(there.result.image, here.image), 1);
            ExpectNothingLeft(f.extension);
        }
    }
}

TEST_F(DecodingChildTest, WhatTheDecodersRefuseIsRefusedAlike)
{
    const QString fifo = folder.filePath("waiting.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QDir(folder.path()).mkdir("folder.png"));
    const struct {
        QString path;
        Status status;
        QSize size;
    } cases[] = {
        { folder.filePath("gone.png"), Status::NotAFile, QSize() },
        { fifo, Status::NotAFile, QSize() },
        { folder.filePath("folder.png"), Status::NotAFile, QSize() },
        { Write("notes.png", "no picture in here"), Status::NotAPicture, QSize() },
        { Write("huge.png", ClaimingSize(Format::Png, 30000, 30000)), Status::TooLarge, QSize(30000, 30000) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const DecodingChild::Run run = Decode(c.path, QSize(256, 160));
        EXPECT_EQ(run.ending, Ending::Answered);
        EXPECT_EQ(run.result.status, c.status);
        EXPECT_EQ(run.result.size, c.size);
        EXPECT_TRUE(run.result.image.isNull());
        ExpectNothingLeft("a refusal");
    }
}

// While it decodes, the child holds itself to its limits and has nothing
// of this process: only its own descriptors, an environment of its own,
// its private folder.
TEST_F(DecodingChildTest, TheChildDecodesUnderItsLimitsWithNothingOfThisProcess)
{
    TestDecodeBudget budget(512 * 1024 * 1024, 3000);
    EnvGuard guard { "QUORVANE_TEST_SECRET" };
    qputenv("QUORVANE_TEST_SECRET", "not for the child");
    // A file this process holds open, without close-on-exec.
    const int kept = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(kept, 0);
    const QString path = Write("endless.gif", HostilePictures::GifOfEndlessCodes(1024));

    QString limits, environment, folderOfChild, heldFolder;
    QStringList descriptors, inherited;
    bool looked = false;
    const DecodingChild::Run run = Decode(path, QSize(256, 160), [&] {
        const QList<pid_t> children = DecodingChildren();
        if (looked || children.size() != 1)
            return false;
        // Looked at once it reads the picture, which it opens only once it
        // holds itself to its limits: its standard descriptors, its
        // answer's and its folder's, and what it opens itself.
        const QString proc = QStringLiteral("/proc/%1/").arg(children[0]);
        QStringList numbers, files;
        QList<int> opened;
        for (const QString& fd : QDir(proc + "fd").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
            opened << fd.toInt();
            if (fd.toInt() <= 4)
                numbers << fd;
            else
                files << QFileInfo(proc + "fd/" + fd).symLinkTarget();
        }
        if (!files.contains(path))
            return false;
        descriptors = numbers;
        // What the child opens by itself (the picture, a plugin its
        // decoders load) is its own; none of its descriptors past its
        // folder's may be one of this process's, and the file kept open
        // here reaches it under no number.
        for (const int fd : opened) {
            const QList<int> ours = fd > 4 ? OwnDescriptors() : QList<int> { kept };
            for (const int own : ours) {
                const Shared shared = SharedFile(children[0], fd, own);
                if (shared != Shared::No)
                    inherited << QStringLiteral("%1 -> %2 (this process's %3%4)")
                                     .arg(fd)
                                     .arg(QFileInfo(proc + "fd/" + QString::number(fd)).symLinkTarget())
                                     .arg(own)
                                     .arg(shared == Shared::Unknown ? QStringLiteral(": not comparable") : QString());
            }
        }
        limits = QString::fromLatin1(FileBytes(proc + "limits"));
        environment = QString::fromLatin1(FileBytes(proc + "environ")).replace(QChar(0), QChar('\n'));
        folderOfChild = QFileInfo(proc + "cwd").symLinkTarget();
        heldFolder = QFileInfo(proc + "fd/4").symLinkTarget();
        looked = true;
        return false;
    });
    ::close(kept);
    ASSERT_TRUE(looked) << "the child was never seen";
    EXPECT_EQ(run.ending, Ending::OutOfTime);
    EXPECT_EQ(run.result.status, Status::TooLarge);

    const auto limit = [&](const char* name) {
        for (const QString& line : limits.split('\n')) {
            if (line.startsWith(QLatin1String(name)))
                return line.mid(26).simplified().split(' ').value(0);
        }
        return QString();
    };
#ifndef QUORVANE_ADDRESS_SANITIZER
    EXPECT_EQ(limit("Max data size").toLongLong(), 512 * 1024 * 1024 - PictureLimits::DecodeCodeMemory);
#endif
    EXPECT_GT(limit("Max cpu time").toLongLong(), 0);
    EXPECT_EQ(limit("Max core file size"), "0");
    EXPECT_EQ(limit("Max file size").toLongLong(), PictureLimits::MaxFileBytes);
    descriptors.sort();
    EXPECT_EQ(descriptors, (QStringList { "0", "1", "2", "3", "4" }));
    EXPECT_EQ(heldFolder, folderOfChild) << "its private folder, held open";
    EXPECT_TRUE(inherited.isEmpty()) << inherited.join("; ").toStdString();
    EXPECT_FALSE(environment.contains("QUORVANE_TEST_SECRET")) << environment.toStdString();
    EXPECT_FALSE(environment.contains("HOME=")) << environment.toStdString();
    EXPECT_TRUE(environment.contains("MAGICK_CONFIGURE_PATH=")) << environment.toStdString();
    EXPECT_TRUE(environment.contains("TMPDIR=" + folderOfChild)) << environment.toStdString();
    EXPECT_TRUE(environment.contains("MAGICK_TEMPORARY_PATH=" + folderOfChild)) << environment.toStdString();
    EXPECT_TRUE(folderOfChild.startsWith(temporary.path() + "/")) << folderOfChild.toStdString();
    ExpectNothingLeft("the child ran out of time");
}

// Files that hold their decoders for seconds, each refused by the test's
// short deadline.
TEST_F(DecodingChildTest, AChildPastItsDeadlineIsKilledAndThePictureRefused)
{
    TestDecodeBudget budget(PictureLimits::DecodeMemory, 300);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        { "endless.gif", HostilePictures::GifOfEndlessCodes(256) },
        { "moves.bmp", HostilePictures::BmpOfEmptyMoves(40) },
        { "layers.j2k", HostilePictures::Jpeg2000TilesAndLayers(8000, 8000, 125, 5, 1000, 64) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodingChild::Run run = Decode(Write(c.name, c.bytes), QSize(256, 160));
        EXPECT_EQ(run.ending, Ending::OutOfTime);
        EXPECT_EQ(run.result.status, Status::TooLarge);
        EXPECT_TRUE(run.result.image.isNull());
        ExpectNothingLeft(c.name);
    }
    // The next read is as ever.
    EXPECT_EQ(Decode(Write("beach.png", EncodedPicture(Quarters(64, 40), Format::Png))).result.status, Status::Read);
}

// A whole picture's decoding gets longer than a reduced one's: it must
// decode every pixel at full size. (The time is the child's own, which
// a busy machine does not stretch.)
TEST_F(DecodingChildTest, AWholeReadHasItsLongerDeadline)
{
    constexpr qint64 kMs = 1000;
    TestDecodeBudget budget(PictureLimits::DecodeMemory, kMs);
    const QString path = Write("endless.gif", HostilePictures::GifOfEndlessCodes(16 * 1024));
    for (const QSize& atLeast : { QSize(256, 160), QSize() }) {
        const qint64 deadline = atLeast.isValid() ? kMs : kMs * PictureLimits::WholeReadTimeFactor;
        SCOPED_TRACE(atLeast.isValid() ? "reduced" : "whole");
        const qint64 before = ChildrenCpuMs();
        const DecodingChild::Run run = Decode(path, atLeast);
        const qint64 ran = ChildrenCpuMs() - before;
        EXPECT_EQ(run.ending, Ending::OutOfTime);
        // Not before its deadline (less the moment its ending may take),
        // and well before the next.
        EXPECT_GE(ran, deadline - 200);
        EXPECT_LT(ran, deadline + kMs * 3 / 4);
        ExpectNothingLeft(atLeast.isValid() ? "reduced" : "whole");
    }
}

// A decoding's time is the time it runs, not the time it waits for a CPU
// on a busy machine: a child kept from running (stopped here, for longer
// than its whole time) still reads its picture once it runs again, while
// one whose decoder runs past its time is refused all the same.
TEST_F(DecodingChildTest, TimeAChildWaitsToRunIsNotCountedAgainstIt)
{
    constexpr qint64 kMs = 1000;
    constexpr qint64 kHeldMs = kMs * 3 / 2;
    TestDecodeBudget budget(PictureLimits::DecodeMemory, kMs);
    const struct {
        const char* name;
        QByteArray bytes;
        Ending ending;
    } cases[] = {
        { "beach.png", EncodedPicture(Quarters(4000, 3000), Format::Png), Ending::Answered },
        { "endless.gif", HostilePictures::GifOfEndlessCodes(16 * 1024), Ending::OutOfTime },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Write(c.name, c.bytes);
        pid_t child = 0;
        bool continued = false;
        QElapsedTimer held;
        const DecodingChild::Run run = Decode(path, QSize(256, 160), [&] {
            if (child == 0) {
                const QList<pid_t> children = DecodingChildren();
                if (children.size() == 1 && ::kill(children.first(), SIGSTOP) == 0) {
                    child = children.first();
                    held.start();
                }
            } else if (!continued && held.elapsed() >= kHeldMs) {
                continued = ::kill(child, SIGCONT) == 0;
            }
            return false;
        });
        ASSERT_NE(child, 0) << "the child answered before it could be held";
        EXPECT_TRUE(continued);
        EXPECT_EQ(run.ending, c.ending);
        if (c.ending == Ending::Answered) {
            EXPECT_EQ(run.result.status, Status::Read);
            EXPECT_EQ(run.result.size, QSize(4000, 3000));
            EXPECT_FALSE(run.result.image.isNull());
        } else {
            EXPECT_EQ(run.result.status, Status::TooLarge);
            EXPECT_TRUE(run.result.image.isNull());
        }
        ExpectNothingLeft(c.name);
    }
}

// ImageMagick reads an OpenEXR file from a copy it makes in the child's
// own folder, which goes with the folder however the child ends.
TEST_F(DecodingChildTest, ImageMagicksCopyOfAFileGoesWithTheChild)
{
    TestDecodeBudget budget(PictureLimits::DecodeMemory, 3000);
    bool copied = false;
    const DecodingChild::Run run
        = Decode(Write("channels.exr", HostilePictures::ExrOfManyChannels(2000, 2000, 1000)), QSize(256, 160), [&] {
              for (const QString& own : LeftBehind())
                  copied = copied || !QDir(temporary.filePath(own)).entryList({ "magick-*" }, QDir::Files).isEmpty();
              return false;
          });
    EXPECT_TRUE(copied) << "ImageMagick made no copy in the child's own folder";
    EXPECT_EQ(run.ending, Ending::OutOfTime);
    ExpectNothingLeft("a copy");
    EXPECT_EQ(Decode(Write("quarters.exr", EncodedPicture(Quarters(64, 40), Format::Exr))).result.status, Status::Read);
    ExpectNothingLeft("an ordinary read");
}

// The child's memory is limited by the kernel (with AddressSanitizer:
// watched by its parent): a file that would take gigabytes gives no
// picture.
TEST_F(DecodingChildTest, AChildOutOfMemoryGivesNoPicture)
{
    constexpr qint64 kMemory = qint64(256) * 1024 * 1024;
    TestDecodeBudget budget(kMemory, 60000);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        { "precincts.j2k", HostilePictures::Jpeg2000TinyPrecincts(8000, 8000, 5) },
        { "strip.tif", HostilePictures::TiffOfOneDeflateStrip(8000, 4000) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ChildMemoryWatch memory;
        const DecodingChild::Run run = Decode(Write(c.name, c.bytes), QSize(256, 160));
        EXPECT_NE(run.result.status, Status::Read);
        EXPECT_TRUE(run.ending == Ending::Answered || run.ending == Ending::Failed);
        EXPECT_GT(memory.PeakBytes(), 0);
#ifndef QUORVANE_ADDRESS_SANITIZER
        // (Watched by its parent, a sanitized build's child may pass the
        // limit by what it takes between two looks.)
        EXPECT_LE(memory.PeakBytes(), kMemory);
#endif
        ExpectNothingLeft(c.name);
    }
}

TEST_F(DecodingChildTest, AStopKillsTheChildAtOnceAndAStopThatHoldsStartsNone)
{
    const QString path = Write("endless.gif", HostilePictures::GifOfEndlessCodes(2048));
    bool seen = false;
    const DecodingChild::Run run = Decode(path, QSize(256, 160), [&] {
        seen = seen || !DecodingChildren().isEmpty();
        return seen;
    });
    EXPECT_TRUE(seen);
    EXPECT_EQ(run.ending, Ending::Stopped);
    EXPECT_EQ(run.result.status, Status::Stopped);
    ExpectNothingLeft("stopped");

    int asked = 0;
    const DecodingChild::Run never = Decode(path, QSize(256, 160), [&] { return ++asked > 0; });
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(never.ending, Ending::Stopped);

    // A quit signal to the whole process group (a terminal's Ctrl+C) ends
    // the child before this process takes it in: a stop all the same, not
    // a picture that failed.
    bool signalled = false;
    const DecodingChild::Run quit = Decode(path, QSize(256, 160), [&] {
        if (signalled)
            return true;
        for (const pid_t child : DecodingChildren()) {
            ::kill(child, SIGINT);
            signalled = true;
            // Until it has ended.
            while (QFile::exists(QStringLiteral("/proc/%1/fd/3").arg(child)))
                QThread::msleep(1);
        }
        return false;
    });
    EXPECT_TRUE(signalled);
    EXPECT_EQ(quit.ending, Ending::Stopped);
    EXPECT_EQ(quit.result.status, Status::Stopped);
    ExpectNothingLeft("a quit signal");
}

// A program that ignores a signal (started with nohup, or from a script
// that ignores Ctrl+C) goes on when its process group has it, and so does
// its decoding: the picture is read.
TEST_F(DecodingChildTest, SignalsForTheProgramsProcessGroupAreTheProgramsAlone)
{
    const QString path = Write("large.png", EncodedPicture(Quarters(4000, 3000), Format::Png));
    for (const int signalNumber : { SIGINT, SIGQUIT, SIGHUP, SIGTERM }) {
        SCOPED_TRACE(strsignal(signalNumber));
        // The program: a process group of its own, so that the signal
        // reaches no process of the test's.
        const pid_t program = ::fork();
        if (program == 0) {
            ::setpgid(0, 0);
            ::signal(signalNumber, SIG_IGN);
            bool signalled = false;
            const DecodingChild::Run run = Decode(path, QSize(), [&] {
                if (!signalled && !DecodingChildren().isEmpty())
                    signalled = ::kill(0, signalNumber) == 0;
                return false;
            });
            ::_exit(!signalled ? 1 : run.result.status != Status::Read ? 2 : run.result.image.size() != QSize(4000, 3000) ? 3 : 0);
        }
        ASSERT_GT(program, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(program, &status, 0), program);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_NE(WEXITSTATUS(status), 1) << "the child was never seen";
        EXPECT_NE(WEXITSTATUS(status), 2) << "no picture";
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    ExpectNothingLeft("signalled");
}

// The private folder of a decoding whose program was killed (its child goes
// with it) stays behind; the next decoding of any program removes it, but
// never the folder of a decoding that runs.
TEST_F(DecodingChildTest, AFolderLeftByAKilledDecodingIsSweptAndOneInUseIsNot)
{
    TestDecodeBudget budget(PictureLimits::DecodeMemory, 60000);
    const QString endless = Write("endless.gif", HostilePictures::GifOfEndlessCodes(2048));
    // A program decoding a picture that never ends, its decoding child and
    // its folder.
    struct Program {
        pid_t pid = -1;
        pid_t child = -1;
        QString folder;
    };
    const auto startProgram = [&](Program* program) {
        const QStringList before = LeftBehind();
        program->pid = ::fork();
        if (program->pid == 0) {
            Decode(endless, QSize(256, 160));
            ::_exit(0);
        }
        ASSERT_GT(program->pid, 0);
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 10000) {
            const QList<qint64> children = ChildProcessesNamed(program->pid, QString::fromLatin1(DecodingChild::ToolName));
            QStringList made = LeftBehind();
            for (const QString& name : before)
                made.removeAll(name);
            if (children.size() == 1 && made.size() == 1) {
                program->child = pid_t(children[0]);
                program->folder = temporary.filePath(made[0]);
                return;
            }
            QThread::msleep(5);
        }
        FAIL() << "the program's decoding was never seen";
    };
    const auto kill = [](const Program& program) {
        ::kill(program.pid, SIGKILL);
        ::waitpid(program.pid, nullptr, 0);
        // Its child goes with it.
        QElapsedTimer waited;
        waited.start();
        while (::kill(program.child, 0) == 0 && waited.elapsed() < 5000)
            QThread::msleep(5);
    };
    Program killed, running;
    startProgram(&killed);
    startProgram(&running);
    ASSERT_NE(killed.folder, running.folder);
    kill(killed);
    ASSERT_TRUE(QFileInfo(killed.folder).isDir()) << "left behind";

    // Of the same name, but no folder of the user's: left alone.
    const QString notAFolder = temporary.filePath("quorvane-decode-aFile1");
    WriteTestFile(notAFolder, "the user's own");
    const QString anotherUsers = temporary.filePath("quorvane-decode-nobody");
    if (::geteuid() == 0) {
        ASSERT_TRUE(QDir().mkpath(anotherUsers));
        ASSERT_EQ(::chown(QFile::encodeName(anotherUsers).constData(), 65534, 65534), 0);
    }

    const QString beach = Write("beach.png", EncodedPicture(Quarters(64, 40), Format::Png));
    EXPECT_EQ(Decode(beach).result.status, Status::Read);
    EXPECT_FALSE(QFileInfo::exists(killed.folder)) << "swept";
    EXPECT_TRUE(QFileInfo(running.folder).isDir()) << "in use";
    EXPECT_EQ(::kill(running.child, 0), 0) << "its decoding goes on";
    EXPECT_EQ(FileBytes(notAFolder), "the user's own");
    if (::geteuid() == 0) {
        EXPECT_TRUE(QFileInfo(anotherUsers).isDir()) << "another user's";
    }
    QFile::remove(notAFolder);
    QDir(anotherUsers).removeRecursively();

    kill(running);
    EXPECT_EQ(Decode(beach).result.status, Status::Read);
    ExpectNothingLeft("swept after its program was killed");
}

// As the out-of-memory killer, or a user, would.
TEST_F(DecodingChildTest, AChildKilledFromOutsideGivesNoPictureAndTheNextReadWorks)
{
    const QString path = Write("endless.gif", HostilePictures::GifOfEndlessCodes(2048));
    bool killed = false;
    const DecodingChild::Run run = Decode(path, QSize(256, 160), [&] {
        for (const pid_t child : DecodingChildren())
            killed = ::kill(child, SIGKILL) == 0 || killed;
        return false;
    });
    EXPECT_TRUE(killed);
    EXPECT_EQ(run.ending, Ending::Failed);
    EXPECT_EQ(run.result.status, Status::NotAPicture);
    ExpectNothingLeft("killed");
    const DecodingChild::Run next = Decode(Write("beach.png", EncodedPicture(Quarters(64, 40), Format::Png)));
    EXPECT_EQ(next.result.status, Status::Read);
    EXPECT_EQ(next.result.image.size(), QSize(64, 40));
}

// Stand-ins for the tool that answer as no decoder does: nothing they say
// is taken beyond what a picture within the limits may be.
TEST_F(DecodingChildTest, AnAnswerNoDecoderGivesIsRefused)
{
    const auto le = [](qint64 value, int bytes) {
        QByteArray out;
        for (int i = 0; i < bytes; ++i)
            out.append(char(value >> (8 * i)));
        return out;
    };
    const auto answer = [&](int status, qint64 width, qint64 height, int format, int imageWidth, int imageHeight) {
        return "R" + le(status, 4) + le(width, 8) + le(height, 8) + le(format, 4) + le(imageWidth, 4)
            + le(imageHeight, 4);
    };
    const QByteArray twoPixels = le(0xffff0000, 4) + le(0xff0000ff, 4);
    const struct {
        const char* what;
        QByteArray says;
        const char* then; // what it does after saying it
        Ending ending;
    } cases[] = {
        { "a whole answer", answer(0, 2, 1, QImage::Format_RGB32, 2, 1) + twoPixels, "", Ending::Answered },
        { "a picture beyond the limits",
          answer(0, 100000, 100000, QImage::Format_RGB32, 100000, 100000) + twoPixels, "", Ending::Failed },
        { "fewer rows than it said", answer(0, 2, 2, QImage::Format_RGB32, 2, 2) + twoPixels, "", Ending::Failed },
        { "bytes to spare", answer(0, 2, 1, QImage::Format_RGB32, 2, 1) + twoPixels + "x", "", Ending::Failed },
        { "a status no decoder gives", answer(9, 0, 0, 0, 0, 0), "", Ending::Failed },
        { "a format no answer has", answer(0, 2, 1, QImage::Format_Indexed8, 2, 1) + twoPixels, "",
          Ending::Failed },
        { "something else", "hello", "", Ending::Failed },
        { "nothing at all", "", "", Ending::Failed },
        { "an enormous announcement, then nothing", "A" + le(1000000000, 8) + le(1000000000, 8),
          "exec /bin/sleep 60\n", Ending::OutOfTime },
        { "an announcement, then its pipe closed", "A" + le(64, 8) + le(40, 8), "exec 3>&-\nexec /bin/sleep 60\n",
          Ending::Failed },
    };
    // Time enough for a stand-in to say what it says, even on a busy
    // machine; beyond the limits, the deadline of the largest picture
    // allowed: the test's own, which would hold the test for a minute.
    TestDecodeBudget budget(PictureLimits::DecodeMemory, 3000, 60000);
    const QString tools = folder.filePath("fake/Resources/Tools");
    ASSERT_TRUE(QDir().mkpath(tools));
    bundle.root = folder.filePath("fake");
    const QString path = Write("picture.png", EncodedPicture(Quarters(2, 1), Format::Png));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteTestFile(tools + "/answer", c.says);
        WriteTestFile(tools + QLatin1Char('/') + DecodingChild::ToolName,
                      QByteArray("#!/bin/sh\n/bin/cat \"$(/usr/bin/dirname \"$0\")/answer\" >&3\n") + c.then,
                      true);
        QElapsedTimer clock;
        clock.start();
        const DecodingChild::Run run = Decode(path);
        EXPECT_LT(clock.elapsed(), 30000);
        EXPECT_EQ(run.ending, c.ending);
        if (c.ending == Ending::Answered) {
            EXPECT_EQ(run.result.status, Status::Read);
            ASSERT_EQ(run.result.image.size(), QSize(2, 1));
            EXPECT_EQ(run.result.image.pixel(0, 0), 0xffff0000);
            EXPECT_EQ(run.result.image.pixel(1, 0), 0xff0000ff);
        } else {
            EXPECT_NE(run.result.status, Status::Read);
            EXPECT_TRUE(run.result.image.isNull());
        }
        EXPECT_TRUE(ChildrenNamed("sleep").isEmpty());
        EXPECT_EQ(LeftBehind(), QStringList());
    }
}

TEST_F(DecodingChildTest, ATemporaryFolderThatIsGoneIsNoHindrance)
{
    qputenv("TMPDIR", QFile::encodeName(temporary.filePath("gone")));
    const DecodingChild::Run run = Decode(Write("beach.png", EncodedPicture(Quarters(64, 40), Format::Png)));
    EXPECT_EQ(run.ending, Ending::Answered);
    EXPECT_EQ(run.result.status, Status::Read);
}

TEST_F(DecodingChildTest, WithoutTheToolNoPictureIsRead)
{
    bundle.root = folder.filePath("empty");
    const DecodingChild::Run run = Decode(Write("beach.png", EncodedPicture(Quarters(64, 40), Format::Png)));
    EXPECT_EQ(run.ending, Ending::NotStarted);
    EXPECT_EQ(run.result.status, Status::NotAPicture);
    EXPECT_EQ(LeftBehind(), QStringList());
}

} // namespace

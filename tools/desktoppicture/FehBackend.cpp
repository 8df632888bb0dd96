#include "FehBackend.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <cstdio>
#include <sys/stat.h>

#include "Command.h"
#include "FehBackground.h"
#include "PrivateFiles.h"
#include "RootBackground.h"
#include "desktop/ImageEncoder.h"
#include "framework/PlainFile.h"

namespace {

const char* const kMark = "_QUORVANE_DESKTOP_PICTURE";

QJsonObject withArguments(const QStringList& arguments)
{
    return { { QStringLiteral("feh"), QJsonArray::fromStringList(arguments) } };
}

DesktopSetting paintedWith(const QStringList& arguments)
{
    return DesktopSetting { FehBackground::FirstPicture(arguments), withArguments(arguments) };
}

// The server's own background, no pixmap painted on the root window.
DesktopSetting plain() { return DesktopSetting { {}, { { QStringLiteral("plain"), true } } }; }

QStringList argumentsOf(const QJsonObject& setting)
{
    QStringList out;
    for (const QJsonValue& v : setting.value(QStringLiteral("feh")).toArray())
        out << v.toString();
    return out;
}

// The arguments of the picture this tool painted last, while the root
// window still shows that pixmap. The pixels of the screen the tool put
// back (pixelsFile) are what the screen shows either way, and are taken
// by the pixmap's id alone; any other picture's pixels are read and
// checked too (when they can be read).
std::optional<QStringList> markedArguments(const RootBackground& root, const QString& pixelsFile)
{
    const QJsonObject mark = QJsonDocument::fromJson(root.Text(kMark)).object();
    const std::optional<unsigned long> pixmap = root.BackgroundPixmap();
    if (mark.isEmpty() || !pixmap || mark.value(QStringLiteral("pixmap")).toString() != QString::number(*pixmap))
        return std::nullopt;
    const QStringList arguments = argumentsOf(mark);
    const QString picture = FehBackground::FirstPicture(arguments);
    if (picture.isEmpty())
        return std::nullopt;
    if (picture == pixelsFile)
        return arguments;
    // The server hands a freed pixmap's id out again (a setter that frees
    // the tool's pixmap often gets that very id for its own): the pixels
    // tell the tool's background from another one.
    const QImage pixels = root.BackgroundPicture();
    if (!pixels.isNull() && mark.value(QStringLiteral("pixels")).toString() != RootBackground::Digest(pixels))
        return std::nullopt;
    return arguments;
}

// Whether anything at all stands at path's name (a link, whatever it
// leads to, counts).
bool standsThere(const QString& path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

std::optional<QStringList> recordedArguments()
{
    const QString home = qEnvironmentVariable("HOME");
    if (!QDir::isAbsolutePath(home))
        return std::nullopt;
    // A link to the user's own record (a dotfiles folder) is read as it;
    // a pipe put there is never waited on.
    const std::optional<QByteArray> script = PlainFile::Read(home + QStringLiteral("/.fehbg"), 1 << 20, PlainFile::Links::Followed);
    if (!script)
        return std::nullopt;
    return FehBackground::Parse(*script, home);
}

}

QString FehBackend::pixelsFile() const
{
    return m_stateFolder.isEmpty() ? QString() : m_stateFolder + QStringLiteral("/desktop-background.png");
}

std::optional<DesktopSetting> FehBackend::Read()
{
    RootBackground root;
    if (!root.IsOpen())
        return std::nullopt;
    if (!root.BackgroundPixmap())
        return plain();
    // The picture the tool painted last; not the pixels it put back, which
    // are the screen's, so that the user's picture is reported by its name
    // again.
    const std::optional<QStringList> marked = markedArguments(root, pixelsFile());
    if (marked && FehBackground::FirstPicture(*marked) != pixelsFile())
        return paintedWith(*marked);
    std::optional<QStringList> recorded = recordedArguments();
    if (recorded && !QFileInfo(FehBackground::FirstPicture(*recorded)).isFile())
        recorded.reset();
    // What is on the screen comes back: the background pixmap's pixels,
    // whoever painted them, kept once a picture is about to be shown over
    // them (Keep). ~/.fehbg may be out of date (another setter painted
    // since) or name a picture that has gone; it only names the picture,
    // when that is still there. Should the pixels not be kept then, feh's
    // record, when there is one, paints the background again.
    DesktopSetting screen = marked ? paintedWith(*marked) : recorded ? paintedWith(*recorded) : plain();
    screen.picture = recorded ? FehBackground::FirstPicture(*recorded) : QString();
    screen.setting.insert(QStringLiteral("screen"), true);
    return screen;
}

QJsonObject FehBackend::Keep(const QJsonObject& setting)
{
    if (!setting.value(QStringLiteral("screen")).toBool())
        return setting;
    QJsonObject otherwise = setting;
    otherwise.remove(QStringLiteral("screen"));
    RootBackground root;
    if (!root.IsOpen())
        return otherwise;
    if (!root.BackgroundPixmap())
        return plain().setting;
    const QImage pixels = root.BackgroundPicture();
    const QString file = pixelsFile();
    if (file.isEmpty() || pixels.isNull() || !PrivateFiles::MakeFolders(m_stateFolder))
        return otherwise;
    // Written while the picture is shown (feh and the reading of what it
    // painted take as long), whole or not at all: a file of earlier pixels
    // goes first, so that the setting never paints those.
    QFile::remove(file);
    m_keeping = std::async(std::launch::async, [pixels, file] {
        // For speed: feh reads it once, and a textured screen takes a
        // quarter of a second at zlib's usual level.
        ImageEncoder::Options fast;
        fast.pngForSpeed = true;
        QByteArray png;
        return ImageEncoder::Encode(pixels, ImageEncoder::Format::Png, fast, &png)
            && PrivateFiles::Write(file, png);
    });
    QJsonObject kept = withArguments({ QStringLiteral("--bg-tile"), QStringLiteral("--no-xinerama"), file });
    kept.insert(QStringLiteral("otherwise"), otherwise);
    return kept;
}

FehBackend::~FehBackend() { waitForKeeping(); }

void FehBackend::waitForKeeping()
{
    if (m_keeping.valid())
        m_keeping.get();
}

bool FehBackend::Show(const QString& file)
{
    const bool shown = paint({ QStringLiteral("--bg-fill"), file });
    waitForKeeping();
    return shown;
}

bool FehBackend::PutBack(const QJsonObject& setting)
{
    // Never kept: nothing was shown over the screen since it was read.
    if (setting.value(QStringLiteral("screen")).toBool())
        return true;
    if (setting.value(QStringLiteral("plain")).toBool()) {
        RootBackground root;
        if (!root.IsOpen())
            return false;
        root.ResetBackground();
        root.Remove(kMark);
        return true;
    }
    const QStringList arguments = argumentsOf(setting);
    const QString picture = FehBackground::FirstPicture(arguments);
    const QJsonObject otherwise = setting.value(QStringLiteral("otherwise")).toObject();
    if (!picture.isEmpty() && picture == pixelsFile() && !PlainFile::IsOwn(picture) && standsThere(picture)) {
        // Something else stands where the tool kept the screen's pixels (a
        // link to another picture, a pipe, a folder): not the screen the
        // user had, and never painted. The picture feh recorded is still
        // the user's own; the server's plain background would only be a
        // guess. Either way the screen as it was is not back.
        const QString own = FehBackground::FirstPicture(argumentsOf(otherwise));
        const bool recorded = !own.isEmpty() && own != pixelsFile() && paint(argumentsOf(otherwise));
        std::fprintf(stderr, "desktoppicture: the screen's pixels kept at %s are not a plain file of this tool's, so they are not painted%s\n",
                     QFile::encodeName(picture).constData(),
                     recorded ? "; feh's record of the user's background is painted instead" : "");
        return false;
    }
    if (!picture.isEmpty() && paint(arguments))
        return true;
    // The screen's pixels were not kept after all: what Read found
    // otherwise.
    return !otherwise.isEmpty() && PutBack(otherwise);
}

bool FehBackend::paint(const QStringList& arguments)
{
    if (!RunCommand(QStringLiteral("feh"), QStringList { QStringLiteral("--no-fehbg") } + arguments).Succeeded())
        return false;
    RootBackground root;
    const std::optional<unsigned long> pixmap = root.BackgroundPixmap();
    if (!pixmap) {
        root.Remove(kMark);
        return true;
    }
    QJsonObject mark = withArguments(arguments);
    mark.insert(QStringLiteral("pixmap"), QString::number(*pixmap));
    mark.insert(QStringLiteral("pixels"), RootBackground::Digest(root.BackgroundPicture()));
    root.SetText(kMark, QJsonDocument(mark).toJson(QJsonDocument::Compact));
    return true;
}

#include "FehBackend.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include "Command.h"
#include "FehBackground.h"
#include "RootBackground.h"
#include "desktop/ImageEncoder.h"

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
// window still shows that pixmap: its id, and its pixels when they can be
// read (pixels: the background pixmap's, null when they cannot).
std::optional<QStringList> markedArguments(const RootBackground& root, const QImage& pixels)
{
    const QJsonObject mark = QJsonDocument::fromJson(root.Text(kMark)).object();
    const std::optional<unsigned long> pixmap = root.BackgroundPixmap();
    if (mark.isEmpty() || !pixmap || mark.value(QStringLiteral("pixmap")).toString() != QString::number(*pixmap))
        return std::nullopt;
    // The server hands a freed pixmap's id out again (a setter that frees
    // the tool's pixmap often gets that very id for its own): the pixels
    // tell the tool's background from another one.
    if (!pixels.isNull() && mark.value(QStringLiteral("pixels")).toString() != RootBackground::Digest(pixels))
        return std::nullopt;
    const QStringList arguments = argumentsOf(mark);
    if (FehBackground::FirstPicture(arguments).isEmpty())
        return std::nullopt;
    return arguments;
}

std::optional<QStringList> recordedArguments()
{
    const QString home = qEnvironmentVariable("HOME");
    if (!QDir::isAbsolutePath(home))
        return std::nullopt;
    QFile script(home + QStringLiteral("/.fehbg"));
    if (!script.open(QIODevice::ReadOnly))
        return std::nullopt;
    return FehBackground::Parse(script.read(1 << 20), home);
}

}

std::optional<DesktopSetting> FehBackend::Read()
{
    RootBackground root;
    if (!root.IsOpen())
        return std::nullopt;
    const QString pixelsFile = m_stateFolder.isEmpty() ? QString() : m_stateFolder + QStringLiteral("/desktop-background.png");
    if (!root.BackgroundPixmap())
        return plain();
    const QImage pixels = root.BackgroundPicture();
    // The picture the tool painted last; not the pixels it put back, which
    // are kept again below, so that the user's picture is reported by its
    // name again.
    const std::optional<QStringList> marked = markedArguments(root, pixels);
    if (marked && FehBackground::FirstPicture(*marked) != pixelsFile)
        return paintedWith(*marked);
    std::optional<QStringList> recorded = recordedArguments();
    if (recorded && !QFileInfo(FehBackground::FirstPicture(*recorded)).isFile())
        recorded.reset();
    // What is on the screen comes back: the background pixmap's pixels,
    // whoever painted them. ~/.fehbg may be out of date (another setter
    // painted since) or name a picture that has gone; it only names the
    // picture, when that is still there.
    // Written for speed: feh reads it once, and a textured screen takes a
    // quarter of a second at zlib's usual level.
    ImageEncoder::Options fast;
    fast.pngForSpeed = true;
    if (!pixelsFile.isEmpty() && !pixels.isNull() && QDir().mkpath(m_stateFolder)
        && ImageEncoder::Save(pixels, pixelsFile, ImageEncoder::Format::Png, fast)) {
        DesktopSetting kept = paintedWith({ QStringLiteral("--bg-tile"), QStringLiteral("--no-xinerama"), pixelsFile });
        if (recorded)
            kept.picture = FehBackground::FirstPicture(*recorded);
        return kept;
    }
    // The pixels cannot be kept: feh's record, when there is one, paints
    // the background again.
    if (marked)
        return paintedWith(*marked);
    return recorded ? paintedWith(*recorded) : plain();
}

bool FehBackend::Show(const QString& file) { return paint({ QStringLiteral("--bg-fill"), file }); }

bool FehBackend::PutBack(const QJsonObject& setting)
{
    if (setting.value(QStringLiteral("plain")).toBool()) {
        RootBackground root;
        if (!root.IsOpen())
            return false;
        root.ResetBackground();
        root.Remove(kMark);
        return true;
    }
    const QStringList arguments = argumentsOf(setting);
    return !FehBackground::FirstPicture(arguments).isEmpty() && paint(arguments);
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

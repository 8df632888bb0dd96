// A stand-in for Plasma's plasma-apply-wallpaperimage, installed as that
// command first on the tests' PATH: like Plasma, it gives every desktop
// containment of the layout file the image wallpaper with the picture
// (as a file URL, KConfig-escaped). Like Plasma's, which writes the path
// into a script of single-quoted text, it refuses a path with a quote or a
// line end, and drops every backslash. Its arguments are appended to
// $FAKE_LOG_DIR/plasma-apply-wallpaperimage.log, NUL-separated, each run
// ended by a \001 byte.
#include <QByteArray>
#include <QByteArrayList>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QString>
#include <QUrl>
#include <cstdio>

namespace {

QByteArray escaped(const QByteArray& value)
{
    QByteArray out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(value.at(i));
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\r')
            out += "\\r";
        else if (c < 0x20)
            out += "\\x" + QByteArray::number(c, 16).rightJustified(2, '0');
        else if (c == ' ' && (i == 0 || i == value.size() - 1))
            out += "\\s";
        else
            out += char(c);
    }
    return out;
}

}

int main(int argc, char** argv)
{
    QFile log(qEnvironmentVariable("FAKE_LOG_DIR") + QStringLiteral("/plasma-apply-wallpaperimage.log"));
    if (log.open(QIODevice::Append)) {
        for (int i = 1; i < argc; ++i)
            log.write(QByteArray(argv[i]) + '\0');
        log.write("\001");
    }
    if (argc != 2 || !QFileInfo::exists(QFile::decodeName(argv[1]))) {
        std::fprintf(stderr, "plasma-apply-wallpaperimage: no such wallpaper\n");
        return 1;
    }
    QByteArray path(argv[1]);
    if (path.contains('\'') || path.contains('\n')) {
        std::fprintf(stderr, "plasma-apply-wallpaperimage: the path cannot be used\n");
        return 1;
    }
    path.replace("\\", "");
    const QByteArray image = "Image=" + escaped(QUrl::fromLocalFile(QFile::decodeName(path)).toString().toUtf8());

    QFile layout(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/plasma-org.kde.plasma.desktop-appletsrc"));
    if (!layout.open(QIODevice::ReadOnly))
        return 1;
    const QByteArrayList lines = layout.readAll().split('\n');
    layout.close();

    // The desktops: containments of the folder view.
    QSet<QByteArray> desktops;
    QByteArray group;
    for (const QByteArray& line : lines) {
        if (line.startsWith('['))
            group = line;
        else if (line == "plugin=org.kde.plasma.folder" && group.count('[') == 2 && group.startsWith("[Containments]"))
            desktops.insert(group);
    }
    auto imageGroup = [](const QByteArray& desktop) { return desktop + "[Wallpaper][org.kde.image][General]"; };

    QByteArrayList out;
    QSet<QByteArray> imageWritten;
    group.clear();
    auto endGroup = [&] {
        for (const QByteArray& d : desktops) {
            if (group == imageGroup(d) && !imageWritten.contains(d)) {
                out << image;
                imageWritten.insert(d);
            }
        }
    };
    for (const QByteArray& line : lines) {
        if (line.startsWith('[')) {
            endGroup();
            group = line;
            out << line;
            if (desktops.contains(group))
                out << "wallpaperplugin=org.kde.image";
            continue;
        }
        if (desktops.contains(group) && line.startsWith("wallpaperplugin="))
            continue;
        bool inImageGroup = false;
        for (const QByteArray& d : desktops)
            inImageGroup = inImageGroup || group == imageGroup(d);
        if (inImageGroup && line.startsWith("Image="))
            continue;
        out << line;
    }
    endGroup();
    for (const QByteArray& d : desktops) {
        if (!imageWritten.contains(d))
            out << "" << imageGroup(d) << image;
    }
    if (!layout.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    layout.write(out.join('\n'));
    std::printf("Successfully applied the wallpaper\n");
    return 0;
}

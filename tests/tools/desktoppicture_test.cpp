// The desktop-picture tool's readers and writers of the desktops' own
// formats: feh's ~/.fehbg, GVariant string literals, file URIs and Plasma's
// layout file; and the digest that tells root backgrounds apart.
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "FehBackground.h"
#include "FileUri.h"
#include "GVariantText.h"
#include "PlasmaBackend.h"
#include "PlasmaConfig.h"
#include "PlasmaLayout.h"
#include "RootBackground.h"

namespace {

// Names with a blank, shell quoting characters, a line end, accented letters and a character
// outside the Basic Multilingual Plane; the GVariant, file URI and Plasma script tests must
// round-trip each of them.
const QStringList kOddNames = {
    QStringLiteral("/p/with blank.png"),
    QStringLiteral("/p/it's \"quoted\" \\ $(x) `y`.png"),
    QStringLiteral("/p/new\nline.png"),
    QStringLiteral("/p/\u00e9t\u00e9.png"),
    QStringLiteral("/p/\u65e5\u672c/\U0001F600 100%.png"),
};

// Each script is parsed with home as the directory that a leading tilde expands to; an expected
// nullopt means Parse must reject the whole script rather than return part of its arguments.
TEST(FehBackgroundTest, ReadsWhatFehRecordsAndNothingElse)
{
    const QString home = QStringLiteral("/home/u");
    const struct {
        const char* script;
        // The arguments after the feh command word with their quoting removed, or nullopt when the
        // script must be refused.
        std::optional<QStringList> arguments;
    } cases[] = {
        // As feh 3 writes it: single quotes, a quote as '"'"', a line end
        // inside the quotes.
        { "#!/bin/sh\nfeh --no-fehbg --bg-fill '/p/it'\"'\"'s \"b\" \xc3\xa9\nx.png' \n",
            QStringList { "--bg-fill", QString::fromUtf8("/p/it's \"b\" \xc3\xa9\nx.png") } },
        { "#!/bin/sh\nfeh --no-fehbg --bg-center --image-bg 'red' --no-xinerama '/a.png' '/b.png' \n",
            QStringList { "--bg-center", "--image-bg", "red", "--no-xinerama", "/a.png", "/b.png" } },
        // Written by hand.
        { "feh --bg-scale ~/Pictures/a\\ b.jpg", QStringList { "--bg-scale", "/home/u/Pictures/a b.jpg" } },
        { "exec /usr/bin/feh --bg-max \"/p/x\\\"y.jpg\" # mine", QStringList { "--bg-max", "/p/x\"y.jpg" } },
        // What would need the shell, or run anything but feh, is not read.
        { "feh --bg-fill \"$HOME/a.png\"", std::nullopt },
        { "feh --bg-fill `cat list`", std::nullopt },
        { "feh --bg-fill /p/*.png", std::nullopt },
        { "rm -f /tmp/x; feh --bg-fill /a.png", std::nullopt },
        { "feh --action 'rm -rf /' --bg-fill /a.png", std::nullopt },
        { "feh --bg-fill relative.png", std::nullopt },
        { "feh --bg-fill", std::nullopt },
        { "feh --bg-fill '/unclosed.png", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto& c : cases) {
        // The script goes into the failure message because the loop gives no other sign of which
        // case failed.
        EXPECT_EQ(FehBackground::Parse(QByteArray(c.script), home), c.arguments) << c.script;
    }
    // The value taken by --image-bg must be skipped, so "/not-a-picture" is passed over and the
    // first name after the --bg-fill mode is returned.
    EXPECT_EQ(FehBackground::FirstPicture({ "--image-bg", "/not-a-picture", "--bg-fill", "/a.png", "/b.png" }), "/a.png");
}

TEST(GVariantTextTest, StringLiteralsAsGsettingsPrintsThem)
{
    const struct {
        QString literal;
        std::optional<QString> text;
    } cases[] = {
        { "'plain'", QString("plain") },
        { "\"it's\"", QString("it's") },
        { "'a\\'b\\\\c'", QString("a'b\\c") },
        { "'tab\\tline\\n'", QString("tab\tline\n") },
        { "'\\u00e9\\U0001F600'", QString::fromUtf8("\xc3\xa9\xf0\x9f\x98\x80") },
        { QString::fromUtf8("'\xe6\x97\xa5\xe6\x9c\xac'"), QString::fromUtf8("\xe6\x97\xa5\xe6\x9c\xac") },
        { "''", QString() },
        { "plain", std::nullopt },
        { "'open", std::nullopt },
        { "'a'b'", std::nullopt },
        { "'\\u12'", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(GVariantText::ParseString(c.literal), c.text) << c.literal.toStdString();

    // String must write only printable ASCII, so control characters and non-ASCII letters are
    // escaped, and ParseString must still give back the exact name.
    for (const QString& name : kOddNames) {
        const QString literal = GVariantText::String(name);
        // The class matches any character outside space to tilde, so a raw line end or accented
        // letter in the literal fails here.
        EXPECT_FALSE(literal.contains(QRegularExpression(QStringLiteral("[^\\x20-\\x7e]")))) << literal.toStdString();
        EXPECT_EQ(GVariantText::ParseString(literal), name) << literal.toStdString();
    }
}

TEST(FileUriTest, PathsAndFileUris)
{
    // Worked example: the blank becomes %20, the accented letter becomes its two UTF-8 bytes
    // %C3%A9, and the apostrophe becomes %27.
    EXPECT_EQ(FileUri::FromPath(QString::fromUtf8("/a b/\xc3\xa9'.png")), "file:///a%20b/%C3%A9%27.png");
    for (const QString& name : kOddNames) {
        const QString uri = FileUri::FromPath(name);
        // Only unreserved characters, slashes, colons and percent escapes may appear, so quotes,
        // blanks and non-ASCII text must all be encoded.
        EXPECT_FALSE(uri.contains(QRegularExpression(QStringLiteral("[^A-Za-z0-9/._~%:-]")))) << uri.toStdString();
        EXPECT_EQ(FileUri::ToPath(uri), name);
    }
    // A localhost authority is accepted, and an encoded slash decodes to a real separator, giving
    // "/x/y".
    EXPECT_EQ(FileUri::ToPath("file://localhost/x%2Fy"), "/x/y");
    EXPECT_EQ(FileUri::ToPath("/plain/path"), "/plain/path");
    // A remote host, another scheme, a relative path and an empty string all map to an empty path.
    for (const QString other : { "file://host/x", "http://h/x.png", "relative.png", "" })
        EXPECT_EQ(FileUri::ToPath(other), "") << other.toStdString();
}

TEST(PlasmaConfigTest, TheDesktopsOfALayoutWithTheirWallpapers)
{
    // The layout mixes desktops with a panel, an applet group, a system tray that also names a
    // wallpaper plugin, and a group marked [$i], to test which groups count as desktops.
    const PlasmaConfig config = PlasmaConfig::Parse(
        "[Containments][1]\n"
        "activityId=a1\nformfactor=0\nlastScreen=0\nplugin=org.kde.plasma.folder\nwallpaperplugin=org.kde.image\n\n"
        "[Containments][1][Wallpaper][org.kde.image][General]\n"
        "Image=file:///p/\\sa\\\\b\\x41\\n\n"
        "[Containments][2]\nformfactor=2\nplugin=org.kde.panel\n\n"
        "[Containments][2][Applets][3]\nplugin=org.kde.plasma.kickoff\n\n"
        // A vertical panel's system tray, with a wallpaper plugin of its own.
        "[Containments][8]\nformfactor=3\nlastScreen=0\nplugin=org.kde.plasma.private.systemtray\nwallpaperplugin=org.kde.image\n\n"
        "[Containments][12]\nlastScreen=1\nplugin=org.kde.plasma.folder\n\n"
        "[Containments][13][$i]\nplugin=org.kde.desktopcontainment\nwallpaperplugin=org.kde.slideshow\n"
        "Image[$e]=ignored\n");
    // Only containments 1, 12 and 13 count; the horizontal panel, its applet and the vertical
    // panel's tray are left out even though the tray has a wallpaperplugin key.
    const QList<PlasmaDesktop> desktops = PlasmaDesktops(config);
    ASSERT_EQ(desktops.size(), 3);
    EXPECT_EQ(desktops[0].id, "1");
    EXPECT_EQ(desktops[0].screen, 0);
    EXPECT_TRUE(desktops[0].hasImage);
    EXPECT_EQ(desktops[0].image, "file:///p/ a\\bA\n");
    EXPECT_EQ(desktops[1].id, "12");
    EXPECT_EQ(desktops[1].plugin, "org.kde.image"); // Plasma's default
    // Containment 12 has no Wallpaper group, so it has no image.
    EXPECT_FALSE(desktops[1].hasImage);
    // The [$i] suffix on the group header does not become part of the id.
    EXPECT_EQ(desktops[2].id, "13");
    EXPECT_EQ(desktops[2].plugin, "org.kde.slideshow");
}

TEST(RootBackgroundTest, TheDigestTellsPicturesApartByEveryPixelAndTheirShape)
{
    // Red follows x and green follows y, so no two pixels are equal and a change anywhere alters
    // the hashed bytes.
    QImage picture(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 4, y * 5, (x + y) % 256));
    const QString digest = RootBackground::Digest(picture);
    EXPECT_FALSE(digest.isEmpty());
    EXPECT_TRUE(RootBackground::Digest(QImage()).isEmpty());
    // The same pixels, however they are held.
    EXPECT_EQ(RootBackground::Digest(picture.copy()), digest);
    // RGB32 already stores an opaque alpha byte, so converting to ARGB32 keeps the same pixel
    // bytes and the digest must not change.
    EXPECT_EQ(RootBackground::Digest(picture.convertToFormat(QImage::Format_ARGB32)), digest);

    QImage lastPixel = picture.copy();
    // Flipping the lowest bit of the very last pixel checks that the digest covers the image to
    // its final byte.
    lastPixel.setPixel(63, 47, lastPixel.pixel(63, 47) ^ 1);
    QImage firstPixel = picture.copy();
    // Pixel (0, 0) starts black, so white is a change at the first byte.
    firstPixel.setPixel(0, 0, qRgb(255, 255, 255));
    // The same bytes in lines of another length.
    const QImage reshaped(picture.constBits(), 32, 96, QImage::Format_RGB32);
    // The 32 by 96 view holds the same bytes in lines of another length, and the 64 by 47 crop
    // drops the last line, so the digest must depend on width and height as well as bytes.
    for (const QImage& other : { lastPixel, firstPixel, reshaped, picture.copy(0, 0, 64, 47) })
        EXPECT_NE(RootBackground::Digest(other), digest);
}

TEST(PlasmaConfigTest, ARealLayoutHasItsDesktopsButNotItsPanelOrSystemTray)
{
    // Parsing the generated layout must find the image desktop with the path as given and a second
    // desktop on the color plugin with no image.
    const QList<PlasmaDesktop> desktops = PlasmaDesktops(PlasmaConfig::Parse(PlasmaLayout(QStringLiteral("/p/a b.png"))));
    ASSERT_EQ(desktops.size(), 2);
    EXPECT_EQ(desktops[0].id, "1");
    EXPECT_EQ(desktops[0].image, "/p/a b.png");
    EXPECT_EQ(desktops[1].id, "20");
    EXPECT_EQ(desktops[1].plugin, "org.kde.color");
    EXPECT_FALSE(desktops[1].hasImage);
}

// The scripts for Plasma's shell carry the picture and the setting as JSON
// data, whatever text they hold.
TEST(PlasmaBackendTest, TheScriptsCarryPicturesAndSettingsAsData)
{
    // Takes the value from a line of the form "var name = ...;" and parses it inside brackets, so
    // a bare string or an object also parses, as the array's only element.
    auto literal = [](const QString& script, const QString& name) {
        const QRegularExpressionMatch m
            = QRegularExpression(QStringLiteral("^var %1 = (.*);$").arg(name), QRegularExpression::MultilineOption).match(script);
        EXPECT_TRUE(m.hasMatch()) << script.toStdString();
        // U+2028 ends a line inside older JavaScript string literals, so the script must not hold
        // it raw.
        EXPECT_FALSE(m.captured(1).contains(QChar(0x2028)));
        return QJsonDocument::fromJson("[" + m.captured(1).toUtf8() + "]").array().first();
    };
    // Each odd name must reach the script as its file URI, untouched by quotes, backslashes or
    // command substitutions.
    for (const QString& name : kOddNames)
        EXPECT_EQ(literal(PlasmaBackend::ShowScript(name), "url"), FileUri::FromPath(name)) << name.toStdString();

    auto saved = [](const char* id, const char* plugin, const QJsonValue& image) {
        return QJsonObject { { "id", id }, { "plugin", plugin }, { "image", image } };
    };
    // The saved images hold quotes, a semicolon, a line end, U+2028, a null value and
    // percent-digit sequences that a QString::arg substitution would replace.
    const QJsonArray desktops = {
        saved("1", "org.kde.image", QString::fromUtf8("file:///p/'\";\n\xe2\x80\xa8.png")),
        saved("20", "org.kde.slideshow", QJsonValue()),
        saved("21", "org.kde.image", QStringLiteral("/p/%1 %2 100%.png")),
    };
    EXPECT_EQ(literal(PlasmaBackend::RestoreScript({ { "desktops", desktops } }), "saved"), desktops);
    // With a list of ids the script also holds a reload array of exactly those ids, while the
    // saved data stays the same.
    const QString both = PlasmaBackend::RestoreScript({ { "desktops", desktops } }, { "1", "21" });
    EXPECT_EQ(literal(both, "saved"), desktops);
    EXPECT_EQ(literal(both, "reload"), QJsonArray({ "1", "21" }));
}

}

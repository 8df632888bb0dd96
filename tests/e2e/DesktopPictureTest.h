#pragma once

// What the end-to-end tests of the desktop picture share: pictures in the
// test's home, the colours the screen shows, and the desktops they run on
// (feh on the root window; GNOME's settings in dconf and XFCE's xfconf on a
// session bus of the test's own; Plasma's own shell).

#include "e2e/Driver.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QUrl>
#include <memory>

#include "support/PictureFiles.h"
#include "support/PlasmaShell.h"
#include "support/PrivateSessionBus.h"
#include "support/TestFiles.h"
#include "tools/PlasmaLayout.h"

class DesktopPictureTest : public ProgramTest {
protected:
    using ProgramTest::ProgramTest;

    static constexpr int kSlotY = 264 + 20;
    static int SlotX(int slot) { return 32 + 81 * slot + 32; }

    QString Picture(const QString& name, const QColor& colour) const
    {
        QImage image(320, 200, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = home.Home() + QLatin1Char('/') + name;
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
    QString OpenExrPicture(const QString& name, const QColor& colour) const
    {
        const QString path = home.Home() + QLatin1Char('/') + name;
        WriteMagickPicture(path, "EXR", colour, QSize(320, 200));
        return path;
    }

    // The colour the screen shows at a point of the root window that no
    // window of the program covers.
    QColor RootColour(const e2e::XWindow& quick) const
    {
        const QImage screen = desktop.Grab();
        if (screen.isNull())
            return QColor();
        const QPoint at(screen.width() - 8, screen.height() - 8);
        EXPECT_FALSE(quick.frame.contains(at));
        return screen.pixelColor(at);
    }
    static bool Near(const QColor& a, const QColor& b)
    {
        return a.isValid() && std::abs(a.red() - b.red()) < 8 && std::abs(a.green() - b.green()) < 8 && std::abs(a.blue() - b.blue()) < 8;
    }

    // Sets the user's own background, blue, with feh, which records it in
    // ~/.fehbg; returns that record.
    QByteArray SetUsersFehBackground()
    {
        const QString own = Picture(QStringLiteral("my background.png"), QColor(0, 0, 255));
        EXPECT_EQ(quorvane.RunAsUser(QStringLiteral("feh"), { QStringLiteral("--bg-fill"), own }).exitCode, 0);
        const QByteArray record = FileBytes(FehRecord());
        EXPECT_FALSE(record.isEmpty());
        return record;
    }
    QString FehRecord() const { return home.Home() + QStringLiteral("/.fehbg"); }

    // The user's own background set with feh (its record in *record), then
    // Quick shot open with a red picture in its first slot, clicked: the
    // window, once the root window shows red.
    e2e::XWindow ShowASlotOverTheUsersBackground(QByteArray* record)
    {
        *record = SetUsersFehBackground();
        const QString png = Picture(QStringLiteral("red.png"), QColor(255, 0, 0));
        const e2e::XWindow quick = OpenQuickShot();
        EXPECT_TRUE(ImportQuickPicture(png));
        desktop.Click(e2e::ContentPoint(quick, kQuickContentHeight, SlotX(0), kSlotY));
        EXPECT_TRUE(e2e::WaitUntil([&] { return Near(RootColour(quick), Qt::red); }));
        return quick;
    }
    // The user's own background set with feh (its record in *record), a red
    // picture imported into Quick shot's first slot and Quick shot closed
    // again: the main window, shown again.
    e2e::XWindow ImportARedSlotOverTheUsersBackground(QByteArray* record)
    {
        *record = SetUsersFehBackground();
        const QString png = Picture(QStringLiteral("red.png"), QColor(255, 0, 0));
        const e2e::XWindow quick = OpenQuickShot();
        EXPECT_TRUE(ImportQuickPicture(png));
        EXPECT_TRUE(desktop.KeyOn(quick, QStringLiteral("ctrl+w")));
        EXPECT_TRUE(desktop.WaitForWindowGone(quorvane.Pid(), QStringLiteral("Quorvane: Quick shot")));
        return WaitMain();
    }
    // A session bus of the test's own, for the program and for the user's
    // commands; false when there is none.
    bool StartSessionBus()
    {
        QProcessEnvironment busEnv = desktop.Environment();
        home.ApplyTo(busEnv);
        busEnv.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        m_bus = std::make_unique<PrivateSessionBus>(busEnv);
        if (!m_bus->Valid())
            return false;
        quorvane.SetEnv(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus->Address());
        return true;
    }
    // GNOME's settings in dconf on a session bus of the test's own; the
    // user's own light and dark pictures set. False when there is no bus.
    bool UseGnomeWithTheUsersPictures()
    {
        if (!StartSessionBus())
            return false;
        quorvane.SetEnv(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
        quorvane.SetEnv(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("dconf"));
        for (const auto& [key, name] : { std::pair { "picture-uri", "light.png" }, std::pair { "picture-uri-dark", "dark.png" } }) {
            const QString uri = QUrl::fromLocalFile(Picture(QString::fromLatin1(name), Qt::gray)).toString(QUrl::FullyEncoded);
            EXPECT_EQ(quorvane.RunAsUser(QStringLiteral("gsettings"), { QStringLiteral("set"), kGnomeSchema, QString::fromLatin1(key), QLatin1Char('\'') + uri + QLatin1Char('\'') }).exitCode, 0);
        }
        return true;
    }
    static inline const QString kGnomeSchema = QStringLiteral("org.gnome.desktop.background");
    QString GnomeGet(const QString& key) const
    {
        return QString::fromUtf8(quorvane.RunAsUser(QStringLiteral("gsettings"), { QStringLiteral("get"), kGnomeSchema, key }).out).trimmed();
    }
    // GNOME's two pictures, light and dark, as gsettings prints them.
    std::pair<QString, QString> GnomePictures() const
    {
        return { GnomeGet(QStringLiteral("picture-uri")), GnomeGet(QStringLiteral("picture-uri-dark")) };
    }
    // Closes Quick shot with the keyboard, expects GNOME's two pictures to
    // be the user's again, and quits.
    void CloseQuickShotExpectingGnomePictures(const std::pair<QString, QString>& users)
    {
        EXPECT_TRUE(KeyOnWindowTitled(QStringLiteral("Quorvane: Quick shot"), QStringLiteral("ctrl+w")));
        EXPECT_TRUE(desktop.WaitForWindowGone(quorvane.Pid(), QStringLiteral("Quorvane: Quick shot")));
        EXPECT_TRUE(e2e::WaitUntil([&] { return GnomePictures() == users; }))
            << GnomePictures().first.toStdString() << " " << GnomePictures().second.toStdString();
        QuitWithCtrlQ();
    }
    // Quick shot open with a red picture in its first slot, clicked: the
    // window, once both of GNOME's pictures are that slot's.
    e2e::XWindow ShowASlotOnGnome()
    {
        const QString slot = Picture(QStringLiteral("slot picture.png"), Qt::red);
        const e2e::XWindow quick = OpenQuickShot();
        EXPECT_TRUE(ImportQuickPicture(slot));
        desktop.Click(e2e::ContentPoint(quick, kQuickContentHeight, SlotX(0), kSlotY));
        const QString slotUri = QLatin1Char('\'') + QUrl::fromLocalFile(slot).toString(QUrl::FullyEncoded) + QLatin1Char('\'');
        // The two keys are set one after the other.
        EXPECT_TRUE(e2e::WaitUntil([&] { return GnomePictures() == std::pair { slotUri, slotUri }; }))
            << GnomePictures().first.toStdString() << " " << GnomePictures().second.toStdString();
        return quick;
    }

    // The root window shows the user's blue background again, and feh's
    // record of it is as the user left it.
    void ExpectTheUsersBackground(const e2e::XWindow& quick, const QByteArray& record) const
    {
        EXPECT_TRUE(Near(RootColour(quick), Qt::blue)) << RootColour(quick).name().toStdString();
        EXPECT_EQ(FileBytes(FehRecord()), record);
    }

    // Plasma as a session runs it: Plasma's own shell on this desktop with
    // a session bus of the test's own, the program and the user's commands
    // in the session's environment. StartPlasmaWith first writes the layout
    // of PlasmaLayout showing image; StartPlasma keeps the home as it is
    // (without a layout, Plasma makes its own). False when the shell did
    // not start.
    bool StartPlasmaWith(const std::optional<QString>& image)
    {
        WriteTestFile(PlasmaLayoutFile(), PlasmaLayout(image));
        WriteTestFile(home.ConfigHome() + QStringLiteral("/kactivitymanagerdrc"), PlasmaActivities());
        return StartPlasma();
    }
    bool StartPlasma()
    {
        if (!StartSessionBus())
            return false;
        const QProcessEnvironment session = PlasmaShell::SessionEnvironment({});
        for (const QString& name : session.keys())
            quorvane.SetEnv(name, session.value(name));
        return StartPlasmaShell();
    }
    // Plasma's shell started (again) on the session StartPlasma began.
    bool StartPlasmaShell()
    {
        m_plasma.reset();
        QProcessEnvironment env = desktop.Environment();
        home.ApplyTo(env);
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus->Address());
        m_plasma = std::make_unique<PlasmaShell>(env);
        return m_plasma->Ready();
    }
    // The colour Plasma paints once a fade has ended: the same for two
    // seconds; invalid when it does not settle.
    QColor PlasmaSettledColour(const e2e::XWindow& quick) const
    {
        QColor now;
        const bool settled = e2e::WaitUntil([&] {
            const QColor first = PlasmaColour(quick);
            e2e::Pause(1000);
            const QColor second = PlasmaColour(quick);
            e2e::Pause(1000);
            now = PlasmaColour(quick);
            return now.isValid() && Near(now, first) && Near(now, second);
        }, 30000);
        return settled ? now : QColor();
    }
    QString PlasmaLayoutFile() const { return home.ConfigHome() + QStringLiteral("/plasma-org.kde.plasma.desktop-appletsrc"); }
    std::string PlasmaWallpapers(const QStringList& only = {}) const { return PlasmaWallpaperLines(FileBytes(PlasmaLayoutFile()), only); }
    // The colour Plasma paints on its desktop, at a point no window of the
    // program covers (away from the desktop's icons and its panel).
    QColor PlasmaColour(const e2e::XWindow& quick) const
    {
        const QImage screen = desktop.Grab();
        if (screen.isNull())
            return QColor();
        const QPoint at(screen.width() - 100, screen.height() / 2);
        EXPECT_FALSE(quick.frame.contains(at));
        return screen.pixelColor(at);
    }
    // Plasma fades a new picture in over a second or two after it was set.
    bool WaitUntilPlasmaPaints(const e2e::XWindow& quick, const QColor& colour) const
    {
        return e2e::WaitUntil([&] { return Near(PlasmaColour(quick), colour); }, 30000);
    }
    // Closes Quick shot with the keyboard.
    void CloseQuickShot()
    {
        EXPECT_TRUE(KeyOnWindowTitled(QStringLiteral("Quorvane: Quick shot"), QStringLiteral("ctrl+w")));
        EXPECT_TRUE(desktop.WaitForWindowGone(quorvane.Pid(), QStringLiteral("Quorvane: Quick shot")));
    }

    std::unique_ptr<PrivateSessionBus> m_bus;
    std::unique_ptr<PlasmaShell> m_plasma;
};

#pragma once

// A fixture for tests of the main window and its neighbours: the program
// started as main starts it (AppFixture), plus helpers to act on the main
// window's picture buttons and to store quick pictures.

#include <QStringList>

#include "core/App.h"
#include "framework/Canvas.h"
#include "framework/Database.h"
#include "mainwindow/Window1.h"
#include "support/AppFixture.h"

class MainwinFixture : public AppFixture {
protected:
    // Starts the program; the main window is open and visible.
    Window1& StartMain()
    {
        StartApp();
        return Window1::instance();
    }

    // A release of a picture button with the tracked pointer at (l, t): the
    // timer's last sample, then the canvas's mouse-up (whose own position is
    // never used, so it is given far away).
    static void ReleaseAt(Canvas& canvas, int l, int t)
    {
        Window1& main = Window1::instance();
        main.ButtonFieldL.SetText(QString::number(l));
        main.ButtonFieldT.SetText(QString::number(t));
        canvas.MouseUp(-500, -500);
    }

    // Stores quick pictures (by file name) in table Quick of "Data", in
    // this order.
    static void StoreQuickPictures(const QStringList& names)
    {
        DatabasePtr db = OpenDataFile();
        ASSERT_TRUE(db);
        int n = 0;
        for (const QString& name : names) {
            ASSERT_TRUE(db->SQLExecute(
                QStringLiteral("INSERT INTO Quick (x1,x2,x3,x4,x5,theDate,theTime) VALUES (?,?,?,?,?,?,?)"),
                { name, QStringLiteral("/pictures/") + name, QByteArray("jpeg"), QString(), QString(),
                  QStringLiteral("day %1").arg(n), QStringLiteral("time %1").arg(n) }));
            ++n;
        }
    }
};

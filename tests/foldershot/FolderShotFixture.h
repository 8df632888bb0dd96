#pragma once

// The program started as main starts it, with the Folder shot window opened
// from the main window's first picture button after the Preferences
// window's Folder shot settings were set as a test wants them.

#include <QString>
#include <QTemporaryDir>

#include "foldershot/Window1a.h"
#include "preferences/WindowP.h"
#include "support/MainwinFixture.h"

// The Preferences window's Folder shot fields.
struct FolderShotSettings {
    QString format = QStringLiteral("7");   // EditFieldB1
    QString destination;                   // DestFieldB1 ("" unless set: the test's folder)
    QString name = QStringLiteral("Shot");  // PictFieldB1
    QString show;                          // EditFieldB2
    QString sound;                         // EditFieldB3
    QString autoNumber;                    // EditFieldB4
};

class FolderShotFixture : public MainwinFixture {
protected:
    using Settings = FolderShotSettings;

    void SetUp() override
    {
        MainwinFixture::SetUp();
        ASSERT_TRUE(folder.isValid());
    }

    // Starts the program, puts the settings into the Preferences window and
    // releases the Folder shot picture button.
    Window1a& OpenFolderShot(const Settings& s)
    {
        Window1& main = StartMain();
        WindowP& p = WindowP::instance();
        p.EditFieldB1.SetText(s.format);
        p.DestFieldB1.SetText(s.destination);
        p.PictFieldB1.SetText(s.name);
        p.EditFieldB2.SetText(s.show);
        p.EditFieldB3.SetText(s.sound);
        p.EditFieldB4.SetText(s.autoNumber);
        ReleaseAt(main.Canvas1, 60, 60);
        EXPECT_TRUE(Window1a::HasInstance());
        return Window1a::instance();
    }
    // The same with the test's folder as the destination.
    Window1a& OpenInFolder(Settings s = {})
    {
        s.destination = folder.path();
        return OpenFolderShot(s);
    }
    QString InFolder(const QString& name) const { return folder.path() + u'/' + name; }
    static QString Desktop() { return SpecialFolder::Desktop()->AbsolutePath(); }

    QTemporaryDir folder;
};

/*
 * Builds the picture import window, which sits over the Quick shot window, and turns a dropped or
 * chosen file into a quick picture. The constructor sets up the frame and menu bar, then calls
 * _CreateControls0 to create the Cancel button, the drop canvas and the instruction label.
 * Canvas1_Open registers the picture types the canvas takes. A drop and File > Import both end in
 * ImportQuickPicture. It turns each QuickPictures::Import outcome into a message or into silence.
 * Only on Imported does it push the Quick shot window's hidden UpdateButton1 so the slots reload,
 * and then it closes this window.
 */
#include "quickshot/Window1c2.h"

#include "capture/CaptureDesign.h"
#include "capture/FolderOrDesktop.h"
#include "core/App.h"
#include "core/BundleResources.h"
#include "core/FileTypes.h"
#include "core/MenuBar1.h"
#include "framework/Dialogs.h"
#include "framework/MenuItem.h"
#include "framework/Text.h"
#include "mainwindow/CentredOpening.h"
#include "preferences/WindowP.h"
#include "quickshot/QuickPictures.h"
#include "quickshot/Window1c.h"

Window1c2::Window1c2()
{
    // The window uses the program's one shared menu bar; the item getters below look its items up
    // by name, and Event_EnableMenuItems sets their state.
    SetMenuBar(&MenuBar1::instance());
    SetSize(208, 230);
    // A modal dialog that shows its title, close box and minimise button.
    SetFrame(Frame::MovableModal);
    SetCloseBox(true);
    SetMinimizeBox(true);
    SetZoomBox(false);
    SetResizable(false);
    SetTitle(QStringLiteral("Untitled"));
    SetVisible(true);
    _CreateControls0();
}

Window1c2::~Window1c2() = default;

void Window1c2::_CreateControls0()
{
    MakeButton(CancelButton1, this, "CancelButton1", 66, 190, 76, "Cancel");
    // Cancel only closes the window; Escape reaches the same path through Event_KeyDown pushing
    // this button.
    CancelButton1.Action = [this] { CancelButton1_Action(); };

    Canvas1.Create(this, QStringLiteral("Canvas1"), 40, 20, 128, 128);
    Canvas1.SetBackdrop(Dropbox1());
    Canvas1.SetTabStop(false);
    Canvas1.DropObject = [this](DragItem& item, int action) { Canvas1_DropObject(item, action); };
    Canvas1.Open = [this] { Canvas1_Open(); };

    Label1.Create(this, QStringLiteral("Label1"), 0, 152, 208, 30);
    Label1.SetTextSize(10);
    Label1.SetMultiline(true);
    Label1.SetAlignment(Label::Align::Center);
    Label1.SetTextColor(QColor(0, 0, 0));
    // EndOfLine splits the hint over two lines, which the multiline 30-pixel-high label shows
    // centred under the drop box.
    Label1.SetText(QStringLiteral("Drag and drop an image file") + EndOfLine + QStringLiteral("or choose File > Import"));
}

void Window1c2::AddMenuHandlers()
{
    AddMenuHandler(QStringLiteral("FileImport"), [this] { return _FileImport_Action(); });
}

MenuItem& Window1c2::HelpMenu() const { return MenuItemNamed(QStringLiteral("HelpMenu")); }
MenuItem& Window1c2::HelpPrefs() const { return MenuItemNamed(QStringLiteral("HelpPrefs")); }
MenuItem& Window1c2::FileNew() const { return MenuItemNamed(QStringLiteral("FileNew")); }
MenuItem& Window1c2::FileQuit() const { return MenuItemNamed(QStringLiteral("FileQuit")); }
MenuItem& Window1c2::FileImport() const { return MenuItemNamed(QStringLiteral("FileImport")); }

void Window1c2::CancelButton1_Action()
{
    Close();
}

void Window1c2::Canvas1_Open()
{
    // Each type is registered with the canvas as a file type it accepts for drops; a file passing
    // this can still be refused later by QuickPictures::Import as NotAPicture.
    static const char* const types[] = {
        "image/jpeg", "image/png", "image/jp2", "image/jpeg2000", "image/jpeg2000-image",
        "image/pict", "image/tiff", "image/x-bmp", "image/x-jpeg2000-image", "image/x-pict",
        "image/x-png", "image/x-targa", "image/x-tiff", "image/psd", "image/gif", "image/pdf",
    };
    for (const char* type : types)
        Canvas1.AcceptFileDrop(QString::fromLatin1(type));
}

void Window1c2::Canvas1_DropObject(DragItem& item, int action)
{
    // Only the first item counts.
    if (!item.FolderItemAvailable())
        return;
    const FolderItemPtr file = item.FolderItem();
    if (!file) {
        // A file whose name the program cannot hold (not valid UTF-8): it
        // could never be found by its name again, so it is not imported.
        NotFound();
        return;
    }
    // A dropped folder only beeps; nothing is imported and the window stays open.
    if (file->Directory()) {
        Beep();
        return;
    }
    ImportQuickPicture(*file);
}

bool Window1c2::_FileImport_Action()
{
    OpenFileDialog dialog;
    // The dialog opens in the folder named by the preferences field, or on the desktop when that
    // text names no existing item.
    dialog.InitialDirectory = FolderOrDesktop(WindowP::instance().DefaultFieldA1.Text());
    dialog.Title = QStringLiteral("Seleting a desktop picture...");
    dialog.Filter = FileTypes::All();
    dialog.PromptText = QString();
    const FolderItemPtr file = dialog.ShowModal();
    // A cancelled dialog gives no file, so nothing happens and the window stays open.
    if (file)
        ImportQuickPicture(*file);
    // The handler answers false on every path, whether or not a picture was imported.
    return false;
}

void Window1c2::ImportQuickPicture(const FolderItem& file)
{
    QString error;
    // Import fills error only for its own use; just the ThumbnailNotWritten message reads it.
    // Every outcome but Imported returns here, leaving this window open.
    switch (QuickPictures::Import(file, &error)) {
    case QuickPictures::ImportOutcome::NotAPicture:
        NotFound();
        return;
    case QuickPictures::ImportOutcome::ThumbnailNotWritten:
        MsgBox(QuickPictures::ThumbnailNotWrittenMessage(error));
        return;
    case QuickPictures::ImportOutcome::NotStored:
        App::instance().DisplayDatabaseError2(false);
        return;
    // The program is quitting, so the import ends without a message.
    case QuickPictures::ImportOutcome::EndedForQuit:
        return;
    case QuickPictures::ImportOutcome::Imported:
        break;
    }
    // The reload comes before Close so the Quick shot window already shows the new slot when this
    // window goes.
    Window1c::instance().UpdateButton1.Push();
    Close();
}

void Window1c2::NotFound()
{
    // This message serves a dropped file whose name cannot be held as well as a file Import finds
    // holds no picture.
    MsgBox(QStringLiteral("An error occured") + EndOfLine + EndOfLine + QStringLiteral("The file could not be found."));
}

void Window1c2::Event_Open()
{
    // The window is centred over the Quick shot window's single instance each time it opens.
    PlaceCentredOver(*this, Window1c::instance());
}

bool Window1c2::Event_KeyDown(const QString& key)
{
    // Escape (character 27) acts as Cancel; the method answers false for every key, Escape
    // included.
    if (key == QString(QChar(27)))
        CancelButton1.Push();
    return false;
}

void Window1c2::Event_EnableMenuItems()
{
    // While this window is handled, Import is the only one of these five items left enabled.
    HelpMenu().SetEnabled(false);
    HelpPrefs().SetEnabled(false);
    FileNew().SetEnabled(false);
    FileQuit().SetEnabled(false);
    FileImport().SetEnabled(true);
}

// Closing needs no clean-up: the window keeps no state beyond its controls.
void Window1c2::Event_Close()
{
}

// WindowP: the folder pickers, the folder buttons, the application folder
// and the system's screen-capture defaults (System files tab).
#include "preferences/WindowP.h"

#include "framework/Dialogs.h"
#include "framework/Shell.h"

#include "core/App.h"
#include "capture/FolderOrDesktop.h"
#include "capture/ShowMyFolder.h"
#include "preferences/WindowP1.h"

namespace {

const QString kSelect = QStringLiteral("Select");
const QString kExportTitle = QStringLiteral("Seleting a default export folder...");
const QString kExportPrompt = QStringLiteral("The export destination will automatically point to this folder");

// The type texts of the five format radio buttons, by index.
const QString kTypes[5] = { QStringLiteral("bmp"), QStringLiteral("jpeg"), QStringLiteral("pdf"),
                            QStringLiteral("png"), QStringLiteral("tiff") };

// The existing folder a path text names; none for a file or a missing item.
// The folder buttons open folders only: a settings row naming a program or
// a document must never get it run.
FolderItemPtr existingFolder(const QString& pathText)
{
    FolderItemPtr item = GetFolderItem(pathText, 0);
    if (item && item->Exists() && item->Directory())
        return item;
    return nullptr;
}

}

void WindowP::PickFolder(TextField& field, FolderItemPtr& result, const QString& title, const QString& prompt)
{
    SelectFolderDialog dialog;
    dialog.ActionButtonCaption = kSelect;
    dialog.Title = title;
    dialog.PromptText = prompt;
    dialog.InitialDirectory = FolderOrDesktop(field.Text());
    result = dialog.ShowModal();
    if (result) {
        field.SetText(result->AbsolutePath());
        field.SetHelpTag(result->AbsolutePath());
    }
}

void WindowP::SelectButtonB1_Action() { PickFolder(DestFieldB1, MyFolderB1, kExportTitle, kExportPrompt); }
void WindowP::SelectButtonC1_Action() { PickFolder(DestFieldC1, MyFolderC1, kExportTitle, kExportPrompt); }
void WindowP::SelectButtonD1_Action() { PickFolder(DestFieldD1, MyFolderD1, kExportTitle, kExportPrompt); }

void WindowP::SetButtonA1_Action()
{
    PickFolder(DefaultFieldA1, MyFolderA1, QStringLiteral("Seleting a default open folder..."),
               QStringLiteral("The select-file window will automatically point to this folder"));
}

void WindowP::OpenButtonA1_Action()
{
    if (FolderItemPtr folder = existingFolder(DefaultFieldA1.Text()))
        folder->Launch(true);
}

void WindowP::ShowButtonD1_Action()
{
    FolderItemPtr item = GetFolderItem(AddressField1.Text(), 0);
    if (item && item->Exists())
        ShowMyFolder(item);
}

void WindowP::OpenButtonD1_Action()
{
    if (FolderItemPtr folder = existingFolder(AddressField1.Text()))
        folder->Launch(true);
}

void WindowP::ShowMyFolder(const FolderItemPtr& item)
{
    ::ShowMyFolder(item);
}

void WindowP::Event_Open()
{
    const QString dataFolder = App::instance().dFdr ? App::instance().dFdr->AbsolutePath() : QString();
    AddressField1.SetText(dataFolder);
    AddressField1.SetHelpTag(dataFolder);
    DefaultScreenshots();
}

void WindowP::DefaultScreenshots()
{
    const FolderItemPtr preferences = SpecialFolder::Preferences();
    if (!preferences)
        return;
    if (!preferences->Exists()) {
        const FolderItemPtr desktop = SpecialFolder::Desktop();
        DefaultFieldD1.SetText(desktop ? desktop->AbsolutePath() : QString());
        RadioButtonD1[2].SetValue(true);
        return;
    }

    // The Preferences folder's path goes into the line through the one
    // quoting helper (ShellPath).
    Shell location;
    location.SetMode(0);
    location.Execute(QStringLiteral("defaults read ") + preferences->ShellPath()
                     + QStringLiteral("/com.apple.screencapture location"));
    DefaultFieldD1.SetText(location.Result());
    DefaultFieldD1.SetHelpTag(location.Result());

    Shell type;
    type.SetMode(0);
    type.Execute(QStringLiteral("defaults read ") + preferences->ShellPath()
                 + QStringLiteral("/com.apple.screencapture type"));
    FormatFieldD1.SetText(type.Result());

    const QString read = FormatFieldD1.Text().trimmed();
    for (int i = 0; i < 5; ++i) {
        if (read == kTypes[i]) {
            RadioButtonD1[i].SetValue(true);
            break;
        }
    }
}

QString WindowP::ShownLocation() const
{
    QString shown = DefaultFieldD1.Text();
    if (sPath.isEmpty() && shown.endsWith(u'\n'))
        shown.chop(1);
    return shown;
}

void WindowP::SetButton1_Action()
{
    SelectFolderDialog dialog;
    dialog.ActionButtonCaption = kSelect;
    dialog.Title = kExportTitle;
    dialog.PromptText = QStringLiteral("Select a folder or a volume where to save desktop screenshots");
    dialog.InitialDirectory = FolderOrDesktop(ShownLocation());
    const FolderItemPtr chosen = dialog.ShowModal();
    if (!chosen)
        return;
    DefaultFieldD1.SetText(chosen->AbsolutePath());
    DefaultFieldD1.SetHelpTag(chosen->AbsolutePath());
    sPath = chosen->ShellPath();
}

void WindowP::RadioButtonD1_Action(int index)
{
    if (index >= 0 && index < 5)
        iFormat = kTypes[index];
}

void WindowP::ChangeButtonD1_Action()
{
    // The location written is the folder chosen with "Set" or, before any
    // choice, the existing folder the tab shows; the type is the selected
    // format. An empty value is never written: the user is told what is
    // missing and nothing changes.
    QString location = sPath;
    if (location.isEmpty()) {
        if (FolderItemPtr shown = existingFolder(ShownLocation()))
            location = shown->ShellPath();
    }
    QStringList missing;
    if (location.isEmpty())
        missing << QStringLiteral("a folder with \"Set\"");
    if (iFormat.isEmpty())
        missing << QStringLiteral("a format");
    if (!missing.isEmpty()) {
        // A folder the tab shows but that is not there is named, so the
        // message matches what the user sees.
        const QString shown = ShownLocation().trimmed();
        const QString why = location.isEmpty() && !shown.isEmpty()
            ? QStringLiteral("The folder \"") + shown + QStringLiteral("\" does not exist. ")
            : QString();
        MsgBox(QStringLiteral("The screenshot settings were not changed. ") + why + QStringLiteral("Choose ")
               + missing.join(QStringLiteral(" and ")) + QStringLiteral(", then click \"Change\" again."));
        return;
    }

    Shell writeLocation;
    writeLocation.SetMode(0);
    writeLocation.Execute(QStringLiteral("defaults write com.apple.screencapture location ") + location);
    Shell writeType;
    writeType.SetMode(0);
    writeType.Execute(QStringLiteral("defaults write com.apple.screencapture type ") + iFormat);
    const bool written = writeLocation.ErrorCode() == 0 && writeType.ErrorCode() == 0;
    writeLocation.Close();
    writeType.Close();

    // The prompt says the changes have been saved: it follows only writes
    // that succeeded.
    if (!written) {
        MsgBox(QStringLiteral("The screenshot settings could not be changed."));
        return;
    }
    WindowP1::instance().Show();
}

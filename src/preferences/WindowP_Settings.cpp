// WindowP: the settings row writer, the switch and choice mirrors, and the
// Close button.
#include "preferences/WindowP.h"

#include "framework/Dialogs.h"
#include "framework/Launcher.h"
#include "framework/Bundle.h"
#include "framework/Screen.h"
#include "framework/Text.h"

#include "core/App.h"
#include "mainwindow/Window1.h"

namespace {

const QString kWriteFailed = QStringLiteral("An error has occured");

// A switch as its mirror holds it.
QString switchText(const CheckBox& box)
{
    return box.Value() ? QStringLiteral("1") : QStringLiteral("0");
}

}

void WindowP::RecordSettings()
{
    // The fields whose texts columns x1 to x31 hold, in column order.
    const TextField* const columns[31] = {
        &EditFieldA2, &DestFieldB1, &PictFieldB1, &EditFieldB1, &EditFieldB2, &EditFieldB3, &DestFieldC1,
        &PictFieldC1, &EditFieldC10, &EditFieldC2, &EditFieldC3, &EditFieldC3a, &EditFieldC4, &DimField1a,
        &DimField1b, &EditFieldC11, &EditFieldC5, &EditFieldB4, &EditFieldC6, &DestFieldD1, &PictFieldD1,
        &EditFieldD1, &EditFieldD2, &EditFieldD3, &EditFieldD3a, &EditFieldD4, &EditFieldD5, &EditFieldD6,
        &DefaultFieldA1, &EditFieldA3, &EditFieldD7,
    };

    App& app = App::instance();
    Database* db = app.myDB1.get();
    RecordSetPtr rs = db ? db->SQLSelect(QStringLiteral("SELECT * FROM Prefs")) : nullptr;
    if (!rs) {
        MsgBox(kWriteFailed);
        return;
    }

    // The whole row is written by one UPDATE of the current row (bound
    // values, identified by its rowid), so the stored row is either the old
    // one or the new one. A row that cannot be edited or written is
    // reported like a failed select instead of being passed over.
    rs->Edit();
    bool written = !rs->Eof();
    for (int n = 1; n <= 40 && written; ++n) {
        DatabaseField* field = rs->Field(QStringLiteral("x") + Str(n));
        const QString value = n <= 31 ? columns[n - 1]->Text().trimmed() : QString();
        written = field && field->SetStringValue(value);
    }
    if (written)
        written = rs->Update();
    db->Commit();
    rs->Close();
    if (!written)
        MsgBox(kWriteFailed);
}

// The mirrors: each check box writes "1" or "0", each pop-up its item index,
// into its hidden field.
void WindowP::CheckBoxA2_Action() { EditFieldA2.SetText(switchText(CheckBoxA2)); }
void WindowP::PopupMenuB1_Change() { EditFieldB1.SetText(Str(PopupMenuB1.ListIndex())); }
void WindowP::CheckBoxB2_Action() { EditFieldB3.SetText(switchText(CheckBoxB2)); }
void WindowP::CheckBoxB1_Action() { EditFieldB2.SetText(switchText(CheckBoxB1)); }
void WindowP::PopupMenuC1_Change() { EditFieldC10.SetText(Str(PopupMenuC1.ListIndex())); }
void WindowP::PopupMenuC2_Change() { EditFieldC11.SetText(Str(PopupMenuC2.ListIndex())); }
void WindowP::CheckBoxC2_Action() { EditFieldC3.SetText(switchText(CheckBoxC2)); }
void WindowP::CheckBoxC1_Action() { EditFieldC2.SetText(switchText(CheckBoxC1)); }
void WindowP::CheckBoxC3_Action() { EditFieldC4.SetText(switchText(CheckBoxC3)); }
void WindowP::CheckBoxC4_Action() { EditFieldC5.SetText(switchText(CheckBoxC4)); }
void WindowP::CheckBoxC6_Action() { EditFieldC6.SetText(switchText(CheckBoxC6)); }
void WindowP::CheckBoxB4_Action() { EditFieldB4.SetText(switchText(CheckBoxB4)); }
void WindowP::PopupMenuD1_Change() { EditFieldD1.SetText(Str(PopupMenuD1.ListIndex())); }
void WindowP::CheckBoxD4_Action() { EditFieldD5.SetText(switchText(CheckBoxD4)); }
void WindowP::CheckBoxD1_Action() { EditFieldD2.SetText(switchText(CheckBoxD1)); }
void WindowP::CheckBoxD2_Action() { EditFieldD3.SetText(switchText(CheckBoxD2)); }
void WindowP::CheckBoxD6_Action() { EditFieldD6.SetText(switchText(CheckBoxD6)); }
void WindowP::CheckBoxD3_Action() { EditFieldD4.SetText(switchText(CheckBoxD3)); }
void WindowP::CheckBoxA3_Action() { EditFieldA3.SetText(switchText(CheckBoxA3)); }

void WindowP::PopupMenuD2_Change()
{
    // The auto-select slot reaches the application object at once, not only
    // with the next save.
    const QString slot = Str(PopupMenuD2.ListIndex());
    EditFieldD7.SetText(slot);
    App::instance().MyText31 = slot;
}

void WindowP::CloseButton1_Action()
{
    // Empty delays and dimensions get the values a start-up would give them.
    if (EditFieldC3a.Text().isEmpty())
        EditFieldC3a.SetText(QStringLiteral("5"));
    if (EditFieldD3a.Text().isEmpty())
        EditFieldD3a.SetText(QStringLiteral("5"));
    if (DimField1a.Text().isEmpty())
        DimField1a.SetText(Str(Screen(0).PixelWidth()));
    if (DimField1b.Text().isEmpty())
        DimField1b.SetText(Str(Screen(0).PixelHeight()));

    App& app = App::instance();
    const FolderItemPtr settingsFile = app.dFdr ? app.dFdr->Child(App::Preferences2FileName) : nullptr;
    if (!settingsFile || !settingsFile->Exists())
        MsgBox(QStringLiteral("Settings cannot be saved because the application folder is not accessible."));
    else
        RecordSettings();

    Window1::instance().Show();
    Hide();

    if (EditFieldA2.Text() == QLatin1String("1")) {
        // The relaunch helper lies in the bundle's Resources folder: the
        // executable's folder, its parent, "Resources", "Relaunch.app".
        const FolderItemPtr resources = BundleResourcesFolder();
        const FolderItemPtr helper = resources ? resources->Child(QStringLiteral("Relaunch.app")) : nullptr;
        // Quitting without a helper running would end the program for good,
        // so the quit follows only a helper that was started.
        if (helper && helper->Launch(true)) {
            app.Quit();
        } else {
            MsgBox(app.AppTitle + QStringLiteral(" cannot restart by itself because \"Relaunch.app\" could not be"
                                                 " started. Quit ")
                   + app.AppTitle + QStringLiteral(" and open it again to use all new settings."));
        }
    }
}

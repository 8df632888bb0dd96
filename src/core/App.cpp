#include "core/App.h"

#include "core/BundleResources.h"
#include "core/DatabaseFiles.h"
#include "core/DefaultPosition.h"
#include "core/Module1.h"
#include "core/Startup.h"
#include "framework/DatabaseKeys.h"
#include "framework/Dialogs.h"
#include "framework/Screen.h"
#include "framework/SpecialFolder.h"
#include "framework/Text.h"
#include "mainwindow/Window1.h"
#include "preferences/WindowP.h"

#include <utility>

const QString App::AppFolderName = QStringLiteral("Quorvane");
const QString App::DataFileName = QStringLiteral("Data");
const QString App::Preferences1FileName = QStringLiteral("Preferences1");
const QString App::Preferences2FileName = QStringLiteral("Preferences2");

App& App::instance()
{
    auto* app = dynamic_cast<App*>(Application::Instance());
    if (!app)
        throw NilObjectException(QStringLiteral("App"));
    return *app;
}

bool App::Exists()
{
    return dynamic_cast<App*>(Application::Instance()) != nullptr;
}

QString& App::MyText(int n)
{
    QString* texts[] = {
        &MyText01, &MyText02, &MyText03, &MyText04, &MyText05, &MyText06, &MyText07, &MyText08,
        &MyText09, &MyText10, &MyText11, &MyText12, &MyText13, &MyText14, &MyText15, &MyText16,
        &MyText17, &MyText18, &MyText19, &MyText20, &MyText21, &MyText22, &MyText23, &MyText24,
        &MyText25, &MyText26, &MyText27, &MyText28, &MyText29, &MyText30, &MyText31, &MyText32,
        &MyText33, &MyText34, &MyText35, &MyText36, &MyText37, &MyText38, &MyText39, &MyText40,
    };
    if (n < 1 || n > 40)
        throw NilObjectException(QStringLiteral("App.MyText%1").arg(n));
    return *texts[n - 1];
}

// ---- application events ----------------------------------------------------

void App::Event_Close()
{
    Quit();
}

void App::Event_NewDocument()
{
}

void App::Event_SessionSave()
{
    if (Window1::HasInstance())
        Window1::LiveInstance()->StorePositionForSession();
}

bool App::_FileNew_Action()
{
    NewDocument();
    return false;
}

void App::Event_Open()
{
    SetAutoQuit(true);
    AppTitle = QStringLiteral("Quorvane");
    // Message boxes carry the program's title.
    SetTitle(AppTitle);
    AppFolder = AppFolderName;
    MySoundCmpl = KeenBell13();

    // The data folder. Whether it could be made is seen when the first
    // database file cannot be created in it.
    const FolderItemPtr applicationData = SpecialFolder::ApplicationData();
    dFdr = applicationData ? applicationData->Child(AppFolder) : nullptr;
    if (dFdr && !dFdr->Exists())
        dFdr->MakePrivateFolder();

    if (!openDatabases())
        return;

    loadLocation();
    int left = Left0;
    int top = Top0;
    if (Left0 == 0 || Top0 == 0) {
        const QPoint position = DefaultMainWindowPosition(Window1::instance());
        left = position.x();
        top = position.y();
    }

    Window1::instance().SetLeft(left);
    Window1::instance().SetTop(top);
    // A place kept from a screen that is gone (or larger) would leave the
    // window partly or wholly off this one: it is moved the least that
    // brings it on. A place that fits stays as it is. What is stored stays
    // until the quit stores the place the window then has.
    Window1::instance().FitOnScreen();
    left = Window1::instance().Left();
    top = Window1::instance().Top();
    WindowP::instance().SetLeft(left);
    WindowP::instance().SetTop(top);
    WindowP::instance().Hide();
    Module1::WindowLeft = left;
    Module1::WindowTop = top;

    loadSettingsRow();
    ReadSettings();
}

// ---- database files ---------------------------------------------------------

void App::PrepareDatabaseFiles()
{
    const QString applicationData = SpecialFolder::ApplicationDataPath();
    const FolderItemPtr base = applicationData.isEmpty() ? nullptr : FolderItem::FromPath(applicationData);
    const FolderItemPtr folder = base ? base->Child(AppFolderName) : nullptr;
    if (!folder)
        return;
    const std::pair<QString, QString> files[] = {
        { DataFileName, DatabaseKeys::DataKey() },
        { Preferences1FileName, DatabaseKeys::PreferencesKey() },
        { Preferences2FileName, DatabaseKeys::PreferencesKey() },
    };
    for (const auto& [name, key] : files) {
        if (const FolderItemPtr file = folder->Child(name))
            Database::PrepareKey(file->AbsolutePath(), key);
    }
}

void App::useDataFolderListing(Database& db) const
{
    // The start listed the data folder once already; what creations left
    // there is looked for in that listing.
    if (dFdr) {
        if (const std::optional<QStringList> entries = _DataFolderEntries(dFdr->AbsolutePath()))
            db.SetFolderEntries(*entries);
    }
}

bool App::openDatabases()
{
    struct FileRow {
        DatabasePtr App::*property;
        QString name;
        QString key;
        bool (App::*create)();
        void (App::*displayError)(bool);
    };
    const FileRow rows[] = {
        { &App::myDB2, DataFileName, DatabaseKeys::DataKey(), &App::CreateDatabaseFile2, &App::DisplayDatabaseError2 },
        { &App::myDB0, Preferences1FileName, DatabaseKeys::PreferencesKey(), &App::CreateDatabaseFile0,
          &App::DisplayDatabaseError0 },
        { &App::myDB1, Preferences2FileName, DatabaseKeys::PreferencesKey(), &App::CreateDatabaseFile1,
          &App::DisplayDatabaseError1 },
    };
    for (const FileRow& row : rows) {
        DatabasePtr db = std::make_shared<Database>();
        this->*row.property = db;
        db->SetEncryptionKey(row.key);
        db->SetDatabaseFile(dFdr ? dFdr->Child(row.name) : nullptr);
        db->SetAutoCommit(true);
        useDataFolderListing(*db);
        const FolderItemPtr file = db->DatabaseFile();
        if (file && file->Exists()) {
            if (!db->Connect()) {
                (this->*row.displayError)(false);
                Quit();
                return false;
            }
        } else if (!(this->*row.create)()) {
            return false;
        }
    }
    return true;
}

bool App::createFile(const DatabasePtr& db, const QString& name, const QString& key,
                     const QStringList& statements, const QString& firstRowTable,
                     const std::function<DatabaseRecord()>& firstRow)
{
    db->SetEncryptionKey(key);
    db->SetDatabaseFile(dFdr ? dFdr->Child(name) : nullptr);
    db->SetAutoCommit(true);
    useDataFolderListing(*db);
    if (!DatabaseFiles::CreateWithTables(*db, statements, firstRowTable, firstRow)) {
        MsgBox(QStringLiteral("Database Error") + EndOfLine + EndOfLine
               + QStringLiteral("There was an error when creating a database."));
        Quit();
        return false;
    }
    return true;
}

bool App::CreateDatabaseFile0()
{
    return createFile(myDB0, Preferences1FileName, DatabaseKeys::PreferencesKey(),
                      { DatabaseFiles::LocationStatement() }, QStringLiteral("Location"),
                      [] { return DatabaseFiles::FirstLocationRow(DefaultMainWindowPosition(Window1::instance())); });
}

bool App::CreateDatabaseFile1()
{
    return createFile(myDB1, Preferences2FileName, DatabaseKeys::PreferencesKey(),
                      { DatabaseFiles::PrefsStatement() }, QStringLiteral("Prefs"),
                      [] { return DatabaseFiles::FirstPrefsRow(); });
}

bool App::CreateDatabaseFile2()
{
    return createFile(myDB2, DataFileName, DatabaseKeys::DataKey(),
                      { DatabaseFiles::QuickStatement(), DatabaseFiles::Unknown1Statement(),
                        DatabaseFiles::Unknown2Statement() },
                      QString(), nullptr);
}

void App::displayDatabaseError(const DatabasePtr& db, bool rollBack)
{
    if (!db)
        throw NilObjectException(QStringLiteral("database connection"));
    MsgBox(QStringLiteral("Database Error: ") + Str(db->ErrorCode()) + EndOfLine + EndOfLine + db->ErrorMessage());
    if (rollBack)
        db->Rollback();
}

void App::DisplayDatabaseError0(bool rollBack) { displayDatabaseError(myDB0, rollBack); }
void App::DisplayDatabaseError1(bool rollBack) { displayDatabaseError(myDB1, rollBack); }
void App::DisplayDatabaseError2(bool rollBack) { displayDatabaseError(myDB2, rollBack); }

// ---- loading the stored position and settings ------------------------------

void App::loadLocation()
{
    Left0 = 0;
    Top0 = 0;
    // A table that lost its row, or the whole table, is put back with its
    // first row, so that the main window's position can be stored again.
    RecordSetPtr records = DatabaseFiles::SelectRestoringTable(
        *myDB0, DatabaseFiles::LocationSelect(), QStringLiteral("Location"), DatabaseFiles::LocationStatement(),
        [] { return DatabaseFiles::FirstLocationRow(DefaultMainWindowPosition(Window1::instance())); });
    if (!records)
        return;
    if (!records->Eof()) {
        DatabaseField* x1 = records->IdxField(1);
        DatabaseField* x2 = records->IdxField(2);
        Left0 = x1 ? RealToInteger(Val(x1->StringValue())) : 0;
        Top0 = x2 ? RealToInteger(Val(x2->StringValue())) : 0;
    }
    records->Close();
}

void App::loadSettingsRow()
{
    // A table that lost its row, or the whole table, is put back with its
    // first row, so that the settings can be stored again.
    RecordSetPtr records = DatabaseFiles::SelectRestoringTable(
        *myDB1, DatabaseFiles::PrefsSelect(), QStringLiteral("Prefs"), DatabaseFiles::PrefsStatement(),
        [] { return DatabaseFiles::FirstPrefsRow(); });
    const bool haveRow = records && !records->Eof();
    for (int n = 1; n <= 40; ++n) {
        DatabaseField* field = haveRow ? records->IdxField(n) : nullptr;
        MyText(n) = field ? field->StringValue() : QString();
    }
    if (records)
        records->Close();
}

// ---- applying the settings to the Preferences window ------------------------

namespace {

// Switch: on when the stored number is exactly 1.
void applySwitch(CheckBox& box, const QString& stored)
{
    box.SetValue(Val(stored) == 1.0);
}

// Folder: the stored path when it names an existing item, else the data
// folder; text, then help tag.
void applyFolder(TextField& field, const QString& stored, const FolderItemPtr& dataFolder)
{
    const FolderItemPtr item = GetFolderItem(stored, 0);
    QString path;
    if (stored.isEmpty() || stored == QLatin1String("0"))
        path = dataFolder->AbsolutePath();
    else if (item && item->Exists())
        path = item->AbsolutePath();
    else
        path = dataFolder->AbsolutePath();
    field.SetText(path);
    field.SetHelpTag(path);
}

// Picture name: "" and "0" give "My picture".
void applyPictureName(TextField& field, const QString& stored)
{
    if (stored.isEmpty() || stored == QLatin1String("0"))
        field.SetText(QStringLiteral("My picture"));
    else
        field.SetText(stored);
}

// Choice: a whole stored number from 1 to the last row selects that row;
// 0, a number above the last row, and (never stored by the program) a
// negative number or a fraction below 1 select the default row.
void applyChoice(PopupMenu& popup, const QString& stored, int lastRow, int defaultRow)
{
    const double value = Val(stored);
    const int row = RealToInteger(value);
    if (value == 0.0 || value > double(lastRow) || row < 1)
        popup.SetListIndex(defaultRow);
    else
        popup.SetListIndex(row);
}

// Delay: a stored number below 1 gives "5"; otherwise the text as stored.
void applyDelay(TextField& field, const QString& stored)
{
    field.SetText(Val(stored) < 1.0 ? QStringLiteral("5") : stored);
}

// Dimension: a stored number above 0 is shown as stored; otherwise the main
// screen's size.
void applyDimension(TextField& field, const QString& stored, int screenSize)
{
    field.SetText(Val(stored) > 0.0 ? stored : Str(screenSize));
}

}

void App::ReadSettings()
{
    WindowP& w = WindowP::instance();
    applySwitch(w.CheckBoxA2, MyText01);
    applyFolder(w.DestFieldB1, MyText02, dFdr);
    applyFolder(w.DestFieldC1, MyText07, dFdr);
    applyFolder(w.DestFieldD1, MyText20, dFdr);
    applyFolder(w.DefaultFieldA1, MyText29, dFdr);
    applyPictureName(w.PictFieldB1, MyText03);
    applyPictureName(w.PictFieldC1, MyText08);
    applyPictureName(w.PictFieldD1, MyText21);
    applyChoice(w.PopupMenuB1, MyText04, 9, 7);
    applyChoice(w.PopupMenuC1, MyText09, 6, 3);
    applyChoice(w.PopupMenuD1, MyText22, 9, 7);
    applySwitch(w.CheckBoxB2, MyText06);
    applySwitch(w.CheckBoxC4, MyText17);
    applySwitch(w.CheckBoxD4, MyText27);
    applySwitch(w.CheckBoxC1, MyText10);
    applySwitch(w.CheckBoxD1, MyText23);
    applySwitch(w.CheckBoxC2, MyText11);
    applySwitch(w.CheckBoxD2, MyText24);
    applyDelay(w.EditFieldC3a, MyText12);
    applyDelay(w.EditFieldD3a, MyText25);
    applySwitch(w.CheckBoxB1, MyText05);
    applySwitch(w.CheckBoxC3, MyText13);
    applySwitch(w.CheckBoxD3, MyText26);
    const Screen main(0);
    applyDimension(w.DimField1a, MyText14, main.PixelWidth());
    applyDimension(w.DimField1b, MyText15, main.PixelHeight());
    applyChoice(w.PopupMenuC2, MyText16, 4, 1);
    applySwitch(w.CheckBoxB4, MyText18);
    applySwitch(w.CheckBoxC6, MyText19);
    applySwitch(w.CheckBoxD6, MyText28);
    applySwitch(w.CheckBoxA3, MyText30);
}

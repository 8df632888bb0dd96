#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "desktop/Sound.h"
#include "framework/Application.h"
#include "framework/Database.h"
#include "framework/FolderItem.h"

// The application object: the one object every window reaches for the
// program's shared state. It holds the data folder, the product title, the
// completion sound, the three open database connections, the stored main
// window position and the forty texts of the settings row.
//
// Reached everywhere as App::instance() (the registered application object).
// Its open handler brings the program into its running state: data folder,
// the database files "Data", "Preferences1" and "Preferences2" (opened, or
// created when missing), the main window's position, the hidden Preferences
// window, the settings row and finally ReadSettings, which puts the settings
// into the Preferences window's controls.
//
// When a database file cannot be opened or created, the open handler shows
// the error, requests quit and ends; the framework then counts the start-up
// as failed (StartupFailed()), and nothing may be written to any file.
class App : public Application {
public:
    App() = default;
    ~App() override = default;

    // The registered application object; raises NilObjectException when
    // there is none.
    static App& instance();
    // True while an App is registered.
    static bool Exists();

    // Properties (all start empty).
    FolderItemPtr dFdr;        // the data folder ("Quorvane" in the application-data folder)
    QString AppTitle;          // "Quorvane": window titles, help tags, messages
    QString MyText02;
    QString MyText03;
    QString AppFolder;         // the data folder's name, "Quorvane"
    QString MyText01;
    QString MyText04;
    QString MyText05;
    QString MyText06;
    QString MyText07;
    QString MyText08;
    QString MyText09;
    QString MyText10;
    SoundPtr MySoundCmpl;      // the completion sound, played by the capture windows
    QString MyText11;
    QString MyText12;
    QString MyText13;
    QString MyText14;
    QString MyText15;
    QString MyText19;
    QString MyText17;
    QString MyText16;
    QString MyText18;
    QString MyText20;
    QString MyText21;
    QString MyText22;
    QString MyText23;
    QString MyText24;
    QString MyText25;
    QString MyText26;
    QString MyText27;
    QString MyText28;
    QString MyText29;
    QString MyText30;
    QString MyText31;          // also the Quick shot auto-select slot at run time
    QString MyText32;
    QString MyText33;
    QString MyText34;
    QString MyText35;
    QString MyText36;
    QString MyText37;
    QString MyText38;
    QString MyText39;
    QString MyText40;
    int Top0 = 0;              // main-window top as loaded from Location.x2
    int Left0 = 0;             // main-window left as loaded from Location.x1
    DatabasePtr myDB0;         // "Preferences1": table Location
    DatabasePtr myDB1;         // "Preferences2": table Prefs, the settings row
    DatabasePtr myDB2;         // "Data": tables Quick, Unknown1, Unknown2

    // The settings text of column xN (N from 1 to 40): MyText01 ... MyText40.
    // Raises NilObjectException for another N.
    QString& MyText(int n);

    // Application events.
    void Event_Close() override;
    void Event_Open() override;
    void Event_NewDocument() override;
    // The session manager asks for what must survive: the place the next
    // start opens at (Window1::StorePositionForSession).
    void Event_SessionSave() override;

    // Menu handler of "FileNew": raises NewDocument; the command counts as
    // not handled.
    bool _FileNew_Action();

    // Show the last error of "Preferences1" (myDB0), "Preferences2" (myDB1)
    // or "Data" (myDB2): "Database Error: " with the code, two line ends and
    // the message; after the box is dismissed, roll back when asked to.
    void DisplayDatabaseError0(bool rollBack);
    void DisplayDatabaseError1(bool rollBack);
    void DisplayDatabaseError2(bool rollBack);

    // Starts deriving the three files' cipher keys on worker threads, so that
    // the open handler finds them ready; it opens, makes and changes nothing
    // (see Database::PrepareKey). The start-up calls it before the main
    // window is built.
    static void PrepareDatabaseFiles();

    // The data folder's name in the application-data folder: "Quorvane".
    static const QString AppFolderName;
    // The names of the three files in the data folder.
    static const QString DataFileName;          // "Data"
    static const QString Preferences1FileName;  // "Preferences1"
    static const QString Preferences2FileName;  // "Preferences2"

private:
    void ReadSettings();
    bool CreateDatabaseFile0();
    bool CreateDatabaseFile1();
    bool CreateDatabaseFile2();

    // Helpers of the open handler.
    bool openDatabases();
    // Lets db find what creations left in the data folder in the start's
    // listing of it, where the start listed it.
    void useDataFolderListing(Database& db) const;
    void loadLocation();
    void loadSettingsRow();
    bool createFile(const DatabasePtr& db, const QString& name, const QString& key,
                    const QStringList& statements, const QString& firstRowTable,
                    const std::function<DatabaseRecord()>& firstRow);
    void displayDatabaseError(const DatabasePtr& db, bool rollBack);
};

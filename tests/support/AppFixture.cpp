/*
 * Test support in which RecordingDialogs stands in for the app's dialogs, recording each request
 * and answering from queues the test fills. AppFixture runs an App over the data folder under
 * XDG_DATA_HOME, which is removed before and after each test. StartApp calls _Startup and then
 * Start; StopApp calls _EndApplication and flushes events. Between runs, tests read the app's
 * database files directly with the same keys the app uses, and compare the first rows.
 */
#include "support/AppFixture.h"

#include <QCoreApplication>
#include <QDir>

#include "core/App.h"
#include "core/DatabaseFiles.h"
#include "core/Startup.h"
#include "framework/DatabaseKeys.h"
#include "framework/MenuItem.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

// ---- RecordingDialogs ---------------------------------------------------------

void RecordingDialogs::ShowMessage(const QString& text)
{
    // Recorded before the callback runs, so the callback already finds the text in messages.
    messages << text;
    if (onMessage)
        onMessage(text);
}

MessageDialog::Button RecordingDialogs::ShowMessageDialog(const MessageDialog& dialog)
{
    messageDialogs << dialog;
    // With no queued answer, each dialog is answered with ActionButton.
    if (messageDialogAnswers.empty())
        return MessageDialog::ActionButton;
    const MessageDialog::Button answer = messageDialogAnswers.front();
    messageDialogAnswers.pop_front();
    return answer;
}

namespace {
// Answers are used in the order queued; an empty queue gives an empty QString.
QString next(std::deque<QString>& answers)
{
    if (answers.empty())
        return QString();
    const QString answer = answers.front();
    answers.pop_front();
    return answer;
}
}

QString RecordingDialogs::SelectFolder(const SelectFolderDialog& dialog)
{
    folderDialogs << dialog;
    return next(folderAnswers);
}

QString RecordingDialogs::OpenFile(const OpenFileDialog& dialog, const QString& nameFilters)
{
    openFileDialogs << dialog;
    openFileFilters << nameFilters;
    return next(openFileAnswers);
}

QString RecordingDialogs::SaveFile(const SaveFileDialog& dialog, const QString& nameFilters)
{
    saveFileDialogs << dialog;
    saveFileFilters << nameFilters;
    return next(saveFileAnswers);
}

// popUpAnswer is not used up: every menu gets the same answer until the test changes it.
MenuItem* RecordingDialogs::PopUpMenu(MenuItem& menu)
{
    popUpMenus << menu.Name();
    return popUpAnswer;
}

QString BuildTreeBundle::RootPath() { return TestEnvironment::bundleDir(); }

// ---- AppFixture -------------------------------------------------------------

AppFixture::AppFixture() = default;

// Stops an app still running if TearDown was never reached.
AppFixture::~AppFixture()
{
    if (m_app)
        StopApp();
}

void AppFixture::SetUp()
{
    RemoveDataFolder();
}

void AppFixture::TearDown()
{
    if (m_app)
        StopApp();
    // Runs even when no app was running, so events the test posted are delivered before the folder
    // goes.
    ProcessEvents();
    RemoveDataFolder();
}

App& AppFixture::StartApp()
{
    // The data folder is kept across runs, so calling StartApp twice is a relaunch over the same
    // files.
    if (m_app)
        StopApp();
    App& app = _Startup();
    m_app = &app;
    app.Start(_MakeDefaultView);
    return app;
}

void AppFixture::ProcessEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void AppFixture::QuitApp()
{
    if (!m_app)
        return;
    // The quit's queued work runs while the application still exists, before StopApp ends it.
    m_app->Quit();
    ProcessEvents();
    StopApp();
}

void AppFixture::StopApp()
{
    if (!m_app)
        return;
    _EndApplication();
    m_app = nullptr;
    // Queued work of the ended run (a late quit) finds no application.
    ProcessEvents();
}

void AppFixture::EndTheToolAs(const ToolEnding& ending, const QString& target)
{
    // On status 0, "captured" is written to the second-to-last single-quoted part of the command:
    // for "tool -x '/t/a.png'" that is /t/a.png. The errors text gets %1 replaced by target.
    shell.answer = [ending, target](const QString& line) {
        if (ending.status == 0)
            WriteTestFile(line.section(QLatin1Char('\''), -2, -2), "captured");
        return ShellOutcome { "", ending.status, QString::fromLatin1(ending.errors).replace("%1", target) };
    };
    // Cleared so the checks see only what the next run gives.
    desktop.sound.played.clear();
    desktop.fileManager.revealed.clear();
    dialogs.messages.clear();
}

void AppFixture::ExpectWhatTheToolEndingGave(const ToolEnding& ending, const QString& target)
{
    // A done ending gives one sound, target revealed, and "captured" in the file. Otherwise
    // nothing is shown and the file keeps "older", which the test must have written first.
    EXPECT_EQ(desktop.sound.played.size(), ending.done ? 1 : 0);
    EXPECT_EQ(desktop.fileManager.revealed, ending.done ? QStringList { target } : QStringList());
    EXPECT_EQ(dialogs.messages,
              ending.message.isEmpty() ? QStringList() : QStringList { QString(ending.message).replace("%1", target) });
    EXPECT_EQ(FileBytes(target), ending.done ? "captured" : "older");
}

QString AppFixture::DataFolderPath()
{
    const QString base = qEnvironmentVariable("XDG_DATA_HOME");
    // There is no fallback: with XDG_DATA_HOME unset, the path is /Quorvane.
    return base + QStringLiteral("/Quorvane");
}

QString AppFixture::DataFilePath(const QString& name)
{
    return DataFolderPath() + u'/' + name;
}

void AppFixture::RemoveDataFolder()
{
    QDir folder(DataFolderPath());
    if (folder.exists()) {
        // A test may have made it unwritable.
        QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        folder.removeRecursively();
    }
}

namespace {
DatabasePtr openFile(const QString& name, const QString& key)
{
    auto db = std::make_shared<Database>();
    db->SetEncryptionKey(key);
    db->SetDatabaseFile(FolderItem::FromPath(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Quorvane/") + name));
    // Returns nullptr when Connect fails, so callers can ASSERT_TRUE on the result.
    return db->Connect() ? db : nullptr;
}
}

DatabasePtr AppFixture::OpenDataFile() { return openFile(QStringLiteral("Data"), DatabaseKeys::DataKey()); }
DatabasePtr AppFixture::OpenPreferences1File()
{
    return openFile(QStringLiteral("Preferences1"), DatabaseKeys::PreferencesKey());
}
DatabasePtr AppFixture::OpenPreferences2File()
{
    return openFile(QStringLiteral("Preferences2"), DatabaseKeys::PreferencesKey());
}

QStringList AppFixture::FirstRow(const DatabasePtr& db, const QString& sql)
{
    QStringList row;
    if (!db)
        return row;
    RecordSetPtr records = db->SQLSelect(sql);
    if (!records || records->Eof())
        return row;
    // Fields are numbered from 1. The result is an empty list for a null database, a failed select
    // or no rows, and only the first row is read.
    for (int i = 1; i <= records->FieldCount(); ++i)
        row << records->IdxField(i)->StringValue();
    records->Close();
    return row;
}

QStringList AppFixture::SettingsRow()
{
    return FirstRow(OpenPreferences2File(), DatabaseFiles::PrefsSelect());
}

QStringList AppFixture::LocationRow()
{
    return FirstRow(OpenPreferences1File(), DatabaseFiles::LocationSelect());
}

void AppFixture::PrepareFiles(const QList<QPair<int, QString>>& settings, const QStringList& location)
{
    // One start and stop makes the files with their defaults, which the updates below then change.
    StartApp();
    StopApp();
    if (!settings.isEmpty()) {
        DatabasePtr prefs = OpenPreferences2File();
        ASSERT_TRUE(prefs);
        for (const auto& [column, value] : settings)
            ASSERT_TRUE(prefs->SQLExecute(QStringLiteral("UPDATE Prefs SET x%1=?").arg(column), { value }));
    }
    // The location is written only when exactly two values are given.
    if (location.size() == 2) {
        DatabasePtr db = OpenPreferences1File();
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->SQLExecute(QStringLiteral("UPDATE Location SET x1=?,x2=?"), { location[0], location[1] }));
    }
    // The messages and shell lines of the preparing run are cleared, so the test sees only its
    // own.
    dialogs.messages.clear();
    shell.lines.clear();
}

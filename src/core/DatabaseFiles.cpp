#include "core/DatabaseFiles.h"

#include <QFile>

#include "framework/Text.h"

namespace DatabaseFiles {

namespace {

// "x1 Text,x2 Text,...": the column list of the Prefs table.
QString prefsColumns()
{
    QStringList columns;
    for (int n = 1; n <= 40; ++n)
        columns << QStringLiteral("x%1 Text").arg(n);
    return columns.join(u',');
}

}

QString LocationStatement()
{
    return QStringLiteral("create table Location (x1 Text,x2 Text)");
}

QString PrefsStatement()
{
    return QStringLiteral("create table Prefs (") + prefsColumns() + QStringLiteral(")");
}

QString QuickStatement()
{
    return QStringLiteral(
        "create table Quick (x1 Text, x2 Text, x3 Binary, x4 Text, x5 Text, theDate Date, theTime Timestamp)");
}

QString Unknown1Statement()
{
    return QStringLiteral("create table Unknown1 (x1 Text,x2 Text,x3 Text,x4 Text,x5 Text,x6 Text,x7 Text,"
                          "x8 Text,x9 Text,x10 Text,theDate Date,theTime Timestamp)");
}

QString Unknown2Statement()
{
    return QStringLiteral(
        "create table Unknown2 (x1 Text,x2 Text,x3 Text,x4 Text,x5 Text,theDate Date,theTime Timestamp)");
}

DatabaseRecord FirstLocationRow(const QPoint& position)
{
    DatabaseRecord row;
    row.SetColumn(QStringLiteral("x1"), Str(position.x()));
    row.SetColumn(QStringLiteral("x2"), Str(position.y()));
    return row;
}

QString FirstPrefsValue(int n)
{
    return (n == 3 || n == 8) ? QStringLiteral("My picture") : QStringLiteral("0");
}

DatabaseRecord FirstPrefsRow()
{
    DatabaseRecord row;
    for (int n = 1; n <= 40; ++n)
        row.SetColumn(QStringLiteral("x%1").arg(n), FirstPrefsValue(n));
    return row;
}

QString LocationSelect()
{
    return QStringLiteral("SELECT x1,x2 FROM Location");
}

QString PrefsSelect()
{
    QStringList columns;
    for (int n = 1; n <= 40; ++n)
        columns << QStringLiteral("x%1").arg(n);
    return QStringLiteral("SELECT ") + columns.join(u',') + QStringLiteral(" FROM Prefs");
}

bool CreateWithTables(Database& db, const QStringList& statements, const QString& table,
                      const std::function<DatabaseRecord()>& firstRow)
{
    if (!db.CreateDatabaseFile())
        return false;
    bool ok = true;
    for (const QString& statement : statements) {
        if (!db.SQLExecute(statement)) {
            ok = false;
            break;
        }
    }
    if (ok && !table.isEmpty())
        ok = db.InsertRecord(table, firstRow ? firstRow() : DatabaseRecord());
    if (!ok) {
        // Keep the engine's error for the caller, then take the half-made
        // file away.
        db.Close();
        if (db.DatabaseFile())
            QFile::remove(db.DatabaseFile()->AbsolutePath());
    }
    return ok;
}

}

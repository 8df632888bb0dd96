/*
 * Builds the SQL text the program's database files are created and read with: the CREATE
 * statements, the first rows of the Location and Prefs tables, and the start-up selects. It also
 * runs two sequences on a Database. SelectRestoringTable selects, and when that yields nothing it
 * restores the table and its first row, then selects again. CreateWithTables runs the CREATE
 * statements and the first insert inside the callback of CreateDatabaseFile. The Prefs column
 * count of 40 is written out separately in prefsColumns, FirstPrefsRow and PrefsSelect, so all
 * three must change together.
 */
#include "core/DatabaseFiles.h"

#include "framework/Text.h"

namespace DatabaseFiles {

namespace {

// "x1 Text,x2 Text,...": the column list of the Prefs table.
QString prefsColumns()
{
    QStringList columns;
    // For n from 1 to 40 this yields "x1 Text" up to "x40 Text", joined with commas and no spaces.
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
    // There is no range check: n = 3 or 8 gives "My picture", and any other n, even 0 or 41, gives
    // "0".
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

RecordSetPtr SelectRestoringTable(Database& db, const QString& select, const QString& table,
                                  const QString& createStatement, const std::function<DatabaseRecord()>& firstRow)
{
    RecordSetPtr records = db.SQLSelect(select);
    // A select that returns at least one row is handed back as it is, with nothing written.
    if (records && !records->Eof())
        return records;
    if (records) {
        // The select worked but found no row, so the table exists and is empty; the empty set is
        // closed before the insert.
        records->Close();
    } else {
        // The select itself failed, so sqlite_master is asked whether a table of that name exists,
        // compared without regard to case.
        RecordSetPtr found = db.SQLSelect(
            QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = ? COLLATE NOCASE"), { table });
        // Only a count that was read and equals 0 counts as missing. A failed count query, or a
        // count of 1 (the table exists but in another shape), leads to nullptr.
        const bool missing = found && !found->Eof() && found->IdxField(1) && found->IdxField(1)->IntegerValue() == 0;
        if (found)
            found->Close();
        if (!missing || !db.SQLExecute(createStatement))
            return nullptr;
    }
    // The insert's result is not checked; the caller gets whatever the second select returns.
    db.InsertRecord(table, firstRow());
    return db.SQLSelect(select);
}

bool CreateWithTables(Database& db, const QStringList& statements, const QString& table,
                      const std::function<DatabaseRecord()>& firstRow)
{
    return db.CreateDatabaseFile([&] {
        for (const QString& statement : statements) {
            // The first failing statement ends the callback, so later statements and the insert
            // are skipped.
            if (!db.SQLExecute(statement))
                return false;
        }
        // An empty table name skips the insert; a null firstRow inserts an empty DatabaseRecord.
        return table.isEmpty() || db.InsertRecord(table, firstRow ? firstRow() : DatabaseRecord());
    });
}

}

#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>

#include "framework/Database.h"
#include "framework/DatabaseRecord.h"

// What the program's three database files hold when they are created: their
// tables (the exact CREATE statements) and first rows, and the queries with
// which the start-up reads them back.
namespace DatabaseFiles {

// "Preferences1": the main window's position.
QString LocationStatement();
// "Preferences2": the settings row, forty text columns x1 to x40.
QString PrefsStatement();
// "Data": the quick pictures and two tables nothing uses.
QString QuickStatement();
QString Unknown1Statement();
QString Unknown2Statement();

// The first row of Location: the position as decimal text.
DatabaseRecord FirstLocationRow(const QPoint& position);
// The first row of Prefs: "My picture" in x3 and x8, "0" in the other
// thirty-eight columns, set in the order x1 to x40.
DatabaseRecord FirstPrefsRow();
// The value of column xN in the first row of Prefs.
QString FirstPrefsValue(int n);

// The start-up's queries.
QString LocationSelect();   // "SELECT x1,x2 FROM Location"
QString PrefsSelect();      // "SELECT x1,...,x40 FROM Prefs"

// The start-up's read of a one-row table (Location, Prefs): runs select;
// when the table is missing, creates it with createStatement and inserts the
// row that firstRow gives; when it has lost its row, inserts that row; then
// runs select again. Nothing stored is changed: a table that is there is
// never made again and a row goes only into an empty table. The record set,
// or none when the select still fails (a table of another shape).
RecordSetPtr SelectRestoringTable(Database& db, const QString& select, const QString& table,
                                  const QString& createStatement, const std::function<DatabaseRecord()>& firstRow);

// Creates the file that db names (key, file and auto-commit set by the
// caller), runs the CREATE statements in order and inserts the row that
// firstRow gives at that moment into table (no row when table is empty).
// The file appears under its name only once all of that is in it (see
// Database::CreateDatabaseFile): a failed step or a process that ends half
// way leaves no file, so that the next start finds it missing and creates
// it afresh. False on any failure; db's ErrorCode/ErrorMessage tell the
// first one.
bool CreateWithTables(Database& db, const QStringList& statements, const QString& table,
                      const std::function<DatabaseRecord()>& firstRow);

}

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

// Creates the file that db names (key, file and auto-commit set by the
// caller), runs the CREATE statements in order and inserts the row that
// firstRow gives at that moment into table (no row when table is empty). Every step must succeed: a file that
// would be left without its tables or first row is removed again, so that
// the next start finds it missing and creates it afresh. False on any
// failure; db's ErrorCode/ErrorMessage tell the first one.
bool CreateWithTables(Database& db, const QStringList& statements, const QString& table,
                      const std::function<DatabaseRecord()>& firstRow);

}

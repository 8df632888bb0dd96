#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

class Database;
class RecordSet;
using RecordSetPtr = std::shared_ptr<RecordSet>;

// One field of a record set's current row; owned by the record set and valid
// as long as it lives.
class DatabaseField {
public:
    QString Name() const { return m_name; }
    // The value as text: text as stored, a number in decimal, a blob's
    // bytes read as UTF-8, NULL as "".
    QString StringValue() const;
    // The value's raw bytes: a blob as stored, text as UTF-8, NULL as empty.
    QByteArray BinaryValue() const;
    long long IntegerValue() const;
    bool IsNull() const;

    // Changing a field needs Edit on the record set first; the change is
    // written by Update. Without Edit nothing changes (and false is given).
    bool SetStringValue(const QString& value);

private:
    friend class RecordSet;
    DatabaseField(RecordSet* owner, int column, const QString& name)
        : m_owner(owner), m_column(column), m_name(name) { }
    RecordSet* m_owner;
    int m_column;
    QString m_name;
};

// The rows a select gave, read all at once when the select ran. The current
// row starts at the first; Eof is true when there is none (no rows, or after
// the last MoveNext).
class RecordSet {
public:
    ~RecordSet();

    // True past the last row ("EOF"; the name EOF itself is the C library's
    // macro).
    bool Eof() const;
    void MoveNext();
    int FieldCount() const { return int(m_names.size()); }
    int RecordCount() const { return int(m_rows.size()); }

    // The field at position index, 1-based; nullptr outside 1..FieldCount or
    // when there is no current row.
    DatabaseField* IdxField(int index);
    // The field named name (the select's column name, compared without
    // regard to case); nullptr when no column has that name or there is no
    // current row.
    DatabaseField* Field(const QString& name);

    // Starts changing the current row. Fields changed afterwards are written
    // to their table by Update (moving on or closing first gives them up), identified by the row's rowid (bound
    // parameters only). A select over one table's columns is editable; others
    // (joins, expressions, compound selects) are not, and Update fails.
    void Edit();
    // Writes the changed fields of the current row. False on failure; the
    // database's ErrorCode/ErrorMessage say why.
    bool Update();

    // Releases the rows; the record set is at its end afterwards.
    void Close();

private:
    friend class Database;
    friend class DatabaseField;
    explicit RecordSet(Database* database) : m_database(database) { }

    QVariant value(int column) const;
    bool setValue(int column, const QVariant& value);
    void cancelEdit();
    void addColumn(const QString& name, const QString& originName);

    Database* m_database;           // not owned; cleared when the database closes
    QList<QString> m_names;         // column names as the select gives them
    QList<QString> m_originNames;   // the table columns behind them (editable sets)
    QString m_table;                // the one table behind every column, or ""
    std::vector<QList<QVariant>> m_rows;
    std::vector<long long> m_rowIds; // one per row when editable
    std::vector<std::unique_ptr<DatabaseField>> m_fields;
    int m_current = 0;
    bool m_editing = false;
    QList<bool> m_dirty;
    QList<QVariant> m_backup;       // the row as it was before Edit
};

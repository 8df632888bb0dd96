/*
 * A record set keeps every row in memory, and each field reads the current row through value().
 * Edit saves a backup of the row, setValue marks columns dirty, and Update hands the set to the
 * database's updateRow. cancelEdit, run by MoveNext, Close and a new Edit, restores the backup.
 */
#include "framework/RecordSet.h"

#include "framework/Database.h"

#include <sqlite3.h>

QString DatabaseField::StringValue() const
{
    const QVariant v = m_owner->value(m_column);
    if (!v.isValid() || v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::QByteArray:
        return QString::fromUtf8(v.toByteArray());
    case QMetaType::Double:
        // 15 significant digits, so 0.1 prints as "0.1" rather than its full binary expansion.
        return QString::number(v.toDouble(), 'g', 15);
    default:
        return v.toString();
    }
}

QByteArray DatabaseField::BinaryValue() const
{
    const QVariant v = m_owner->value(m_column);
    if (!v.isValid() || v.isNull())
        return QByteArray();
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    return StringValue().toUtf8();
}

long long DatabaseField::IntegerValue() const
{
    const QVariant v = m_owner->value(m_column);
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Double)
        return v.toLongLong();
    // Text is trimmed and parsed, so " 42 " gives 42; non-numbers and NULL give 0.
    return StringValue().trimmed().toLongLong();
}

bool DatabaseField::IsNull() const
{
    const QVariant v = m_owner->value(m_column);
    return !v.isValid() || v.isNull();
}

bool DatabaseField::SetStringValue(const QString& value)
{
    // A null QString is stored as "", so this never writes SQL NULL.
    return m_owner->setValue(m_column, QVariant(value.isNull() ? QStringLiteral("") : value));
}

RecordSet::~RecordSet()
{
    // Skipped once the database has closed, since m_database is cleared then.
    if (m_database)
        m_database->forget(this);
}

bool RecordSet::Eof() const
{
    return m_current >= int(m_rows.size());
}

void RecordSet::MoveNext()
{
    cancelEdit();
    if (!Eof())
        ++m_current;
}

DatabaseField* RecordSet::IdxField(int index)
{
    if (Eof() || index < 1 || index > FieldCount())
        return nullptr;
    // The index is 1-based: index 1 reads m_fields[0].
    return m_fields[size_t(index - 1)].get();
}

DatabaseField* RecordSet::Field(const QString& name)
{
    if (Eof())
        return nullptr;
    for (int c = 0; c < FieldCount(); ++c) {
        if (m_names[c].compare(name, Qt::CaseInsensitive) == 0)
            return m_fields[size_t(c)].get();
    }
    return nullptr;
}

void RecordSet::Edit()
{
    cancelEdit();
    if (Eof())
        return;
    m_editing = true;
    m_backup = m_rows[size_t(m_current)];
    // One flag per column, so Update writes only the columns that setValue touched.
    m_dirty = QList<bool>(FieldCount(), false);
}

bool RecordSet::Update()
{
    if (!m_database)
        return false;
    if (!m_editing || Eof()) {
        m_database->fail(SQLITE_MISUSE, QStringLiteral("Update without Edit"));
        return false;
    }
    // On failure the set stays in editing with the changed values; MoveNext, Close or Edit gives
    // them up.
    if (!m_database->updateRow(*this))
        return false;
    m_editing = false;
    m_dirty.clear();
    m_backup.clear();
    return true;
}

void RecordSet::Close()
{
    cancelEdit();
    m_rows.clear();
    m_rowIds.clear();
    m_current = 0;
}

QVariant RecordSet::value(int column) const
{
    if (Eof() || column < 0 || column >= FieldCount())
        return QVariant();
    return m_rows[size_t(m_current)][column];
}

bool RecordSet::setValue(int column, const QVariant& value)
{
    if (!m_editing || Eof() || column < 0 || column >= FieldCount())
        return false;
    m_rows[size_t(m_current)][column] = value;
    m_dirty[column] = true;
    return true;
}

void RecordSet::cancelEdit()
{
    // Changes not written by Update are given up.
    if (m_editing && !Eof())
        m_rows[size_t(m_current)] = m_backup;
    m_editing = false;
    m_dirty.clear();
    m_backup.clear();
}

void RecordSet::addColumn(const QString& name, const QString& originName)
{
    // FieldCount is read before m_names grows, so the new field reads column n, the one being
    // appended.
    m_fields.push_back(std::unique_ptr<DatabaseField>(new DatabaseField(this, FieldCount(), name)));
    m_names.append(name);
    m_originNames.append(originName);
}

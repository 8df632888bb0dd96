#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

// A row to insert (Database::InsertRecord): values set by column name, kept
// in the order first set. Text columns hold text, blob columns raw bytes.
class DatabaseRecord {
public:
    void SetColumn(const QString& name, const QString& value);
    void SetBlobColumn(const QString& name, const QByteArray& bytes);

    int FieldCount() const { return int(m_names.size()); }
    QString FieldName(int index) const { return m_names.value(index); } // 0-based
    QVariant FieldValue(int index) const { return m_values.value(index); }

private:
    void set(const QString& name, const QVariant& value);
    QList<QString> m_names;
    QList<QVariant> m_values;
};

/*
 * Keeps column names and values in parallel lists; setting a name again replaces its value in
 * place, and null text or bytes are stored as empty values, not null.
 */
#include "framework/DatabaseRecord.h"

void DatabaseRecord::set(const QString& name, const QVariant& value)
{
    const qsizetype at = m_names.indexOf(name);
    if (at >= 0) {
        m_values[at] = value;
        return;
    }
    m_names.append(name);
    m_values.append(value);
}

void DatabaseRecord::SetColumn(const QString& name, const QString& value)
{
    set(name, QVariant(value.isNull() ? QStringLiteral("") : value));
}

void DatabaseRecord::SetBlobColumn(const QString& name, const QByteArray& bytes)
{
    set(name, QVariant(bytes.isNull() ? QByteArray("") : bytes));
}


#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// A preferences file: a property list whose top level is one dictionary of
// plain values (string, data, integer, real, true, false, date). Texts are
// kept exactly: a value that XML cannot hold as text (control characters,
// bytes that are not UTF-8) is stored as base64 data and read back as the
// same bytes.
class PlistFile {
public:
    // Reads path. A missing file reads as an empty dictionary. False, with a
    // reason in *error, when the file cannot be read or holds anything else
    // than the dictionary described above; nothing is then written over it.
    bool Load(const QString& path, QString* error);

    // The value's bytes as `defaults read` prints them (true as 1, false
    // as 0); none when the key is missing.
    std::optional<QByteArray> Value(const QByteArray& key) const;

    // Sets key to the exact bytes of value, kept as a string (or as data
    // when XML cannot hold it as text). The key keeps its place; a new key
    // goes last. False when the key itself cannot be stored (it must be
    // UTF-8 text without control characters).
    bool SetValue(const QByteArray& key, const QByteArray& value);

    // Writes the whole file atomically (a temporary file renamed over it),
    // creating its folder when missing. False, with a reason, on failure;
    // the previous file is then left as it was.
    bool Save(const QString& path, QString* error) const;

    QByteArray Serialise() const;

    // Whether bytes can be held as the text of an XML element.
    static bool IsXmlText(const QByteArray& bytes);

private:
    struct Entry {
        QString key;
        QString type;  // element name: string, data, integer, real, true, false, date
        QString text;  // element text (base64 for data)
    };
    QList<Entry> m_entries;
};

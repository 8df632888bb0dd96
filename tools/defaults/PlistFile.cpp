/*
 * Holds one property-list dictionary as an ordered list of entries, each a key, its value
 * element's name and that element's text. Load fills the list from an XML file, clearing it first
 * and leaving it empty on any failure; Value and SetValue read and change it as byte strings;
 * Serialise writes it back as XML, and Save replaces the file whole with that. Data values are
 * kept as base64 without white space, true and false with empty text.
 */
#include "PlistFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QXmlStreamReader>

namespace {

// The value elements Load accepts; an array or a nested dictionary is not among them and fails the
// load.
const QStringList kValueTypes { "string", "data", "integer", "real", "true", "false", "date" };

// Quotes are left as they are, as the text only ever goes between tags, never into an attribute.
QString escapeXml(const QString& text)
{
    QString out;
    out.reserve(text.size() + 16);
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        // A raw carriage return would be read back as a line feed.
        case '\r': out += QLatin1String("&#13;"); break;
        default: out += c;
        }
    }
    return out;
}

// The text of the element just started, up to its end. False on an entity
// the reader could not resolve (it would read as nothing), an element
// inside, or a broken file.
bool readText(QXmlStreamReader& xml, QString* text)
{
    text->clear();
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        // Character data can arrive in several pieces (text, CDATA, resolved standard entities),
        // so the pieces are joined.
        case QXmlStreamReader::Characters:
            *text += xml.text();
            break;
        case QXmlStreamReader::EndElement:
            return true;
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
            break;
        // An unresolved entity reference, a nested start element or a reader error all end up
        // here.
        default:
            return false;
        }
    }
    return false;
}

}

bool PlistFile::IsXmlText(const QByteArray& bytes)
{
    const QString text = QString::fromUtf8(bytes);
    // An invalid byte such as 0xFF decodes to U+FFFD, whose UTF-8 differs from the input, so such
    // bytes are refused.
    if (text.toUtf8() != bytes)
        return false; // not UTF-8
    for (int i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return false;
        if (c == 0xFFFE || c == 0xFFFF)
            return false;
    }
    return true;
}

bool PlistFile::Load(const QString& path, QString* error)
{
    m_entries.clear();
    QFile file(path);
    // A missing file is an empty dictionary, not an error.
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    QXmlStreamReader xml(&file);
    auto fail = [&](const QString& why) {
        m_entries.clear();
        *error = QStringLiteral("cannot read %1: %2").arg(path, why);
        return false;
    };

    // Up to the first element. Declared entities are refused: an external
    // one would pull another file's text into a value, and a preferences
    // file never needs one.
    while (!xml.atEnd() && !xml.isStartElement()) {
        xml.readNext();
        if (xml.isDTD() && !xml.entityDeclarations().isEmpty())
            return fail(QStringLiteral("the file declares entities, which a property list never holds"));
    }
    if (!xml.isStartElement() || xml.name() != QLatin1String("plist"))
        return fail(QStringLiteral("not a property list"));
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("dict"))
        return fail(QStringLiteral("the property list does not hold a dictionary"));
    // Each pass reads one key and its value; readNextStartElement returns false at the
    // dictionary's end tag.
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("key"))
            return fail(QStringLiteral("a value without a key"));
        QString key;
        if (!readText(xml, &key)) {
            if (xml.hasError())
                break;
            return fail(QStringLiteral("a key holds an entity or an element"));
        }
        if (!xml.readNextStartElement())
            return fail(QStringLiteral("the key \"%1\" has no value").arg(key));
        const QString type = xml.name().toString();
        if (!kValueTypes.contains(type))
            return fail(QStringLiteral("the value of \"%1\" is a %2, which this tool does not keep").arg(key, type));
        QString text;
        if (!readText(xml, &text)) {
            if (xml.hasError())
                break;
            return fail(QStringLiteral("the value of \"%1\" holds an entity or an element").arg(key));
        }
        // Base64 may be wrapped over lines; without white space it decodes in Value and is written
        // back on one line.
        if (type == QLatin1String("data"))
            text.remove(QRegularExpression(QStringLiteral("\\s")));
        // A key seen twice keeps its first place and takes the later value.
        bool replaced = false;
        for (Entry& entry : m_entries) {
            if (entry.key == key) {
                entry = { key, type, text };
                replaced = true;
            }
        }
        if (!replaced)
            m_entries.append({ key, type, text });
    }
    // Anything after the dictionary (or a second one) is not ours to drop.
    if (!xml.hasError()) {
        while (!xml.atEnd() && !xml.hasError()) {
            xml.readNext();
            if (xml.isStartElement())
                return fail(QStringLiteral("unexpected content after the dictionary"));
        }
    }
    // Stopping before the end reports as cut short; other reader errors are given in the reader's
    // own words.
    if (xml.hasError() && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
        return fail(xml.errorString());
    if (xml.hasError())
        return fail(QStringLiteral("the file is cut short"));
    return true;
}

// Bytes that are not valid UTF-8 name no key held, so they find nothing. Data returns decoded,
// true as "1", false as "0", other types as their text.
std::optional<QByteArray> PlistFile::Value(const QByteArray& key) const
{
    const QString name = QString::fromUtf8(key);
    if (name.toUtf8() != key)
        return std::nullopt;
    for (const Entry& entry : m_entries) {
        if (entry.key != name)
            continue;
        if (entry.type == QLatin1String("data"))
            return QByteArray::fromBase64(entry.text.toLatin1());
        if (entry.type == QLatin1String("true"))
            return QByteArray("1");
        if (entry.type == QLatin1String("false"))
            return QByteArray("0");
        return entry.text.toUtf8();
    }
    return std::nullopt;
}

bool PlistFile::SetValue(const QByteArray& key, const QByteArray& value)
{
    // Keys that could not be written as XML text, or that hold a tab or line end, are refused with
    // the entries left unchanged.
    if (!IsXmlText(key) || key.contains('\n') || key.contains('\r') || key.contains('\t'))
        return false;
    const QString name = QString::fromUtf8(key);
    Entry entry { name, QStringLiteral("string"), QString::fromUtf8(value) };
    // Bytes XML cannot carry as text, such as a NUL, are stored as base64 data instead of a
    // string.
    if (!IsXmlText(value))
        entry = { name, QStringLiteral("data"), QString::fromLatin1(value.toBase64()) };
    for (Entry& existing : m_entries) {
        if (existing.key == name) {
            // An existing key keeps its place but takes the new type as well as the new value.
            existing = entry;
            return true;
        }
    }
    m_entries.append(entry);
    return true;
}

QByteArray PlistFile::Serialise() const
{
    QString out;
    out += QLatin1String("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n");
    for (const Entry& entry : m_entries) {
        out += QLatin1String("\t<key>") + escapeXml(entry.key) + QLatin1String("</key>\n");
        if (entry.type == QLatin1String("true") || entry.type == QLatin1String("false"))
            out += QLatin1String("\t<") + entry.type + QLatin1String("/>\n");
        else
            out += QLatin1String("\t<") + entry.type + QLatin1Char('>') + escapeXml(entry.text)
                + QLatin1String("</") + entry.type + QLatin1String(">\n");
    }
    out += QLatin1String("</dict>\n</plist>\n");
    return out.toUtf8();
}

bool PlistFile::Save(const QString& path, QString* error) const
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        *error = QStringLiteral("cannot create the folder %1").arg(info.absolutePath());
        return false;
    }
    // QSaveFile writes a temporary file and renames it over path on commit, so a reader sees
    // either the old file or the new one whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    file.write(Serialise());
    // commit returns false when an earlier write failed, so this one test covers the write too.
    if (!file.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

/*
 * Keeps a process-wide registry of FileType objects: each one is added on construction and removed
 * on destruction. It turns ";"-separated type names into extension lists and Qt name filters.
 * Lookups scan from the newest registration, so a later type with the same name shadows an earlier
 * one.
 */
#include "framework/FileType.h"

#include <algorithm>
#include <vector>

namespace {
std::vector<FileType*>& registry()
{
    static std::vector<FileType*> types;
    return types;
}
}

FileType::FileType() { registry().push_back(this); }

FileType::~FileType()
{
    auto& types = registry();
    types.erase(std::remove(types.begin(), types.end(), this), types.end());
}

QStringList FileType::ExtensionList() const
{
    QStringList result;
    // For example, " .PNG;jpg;;" gives "png" and "jpg": each entry is trimmed, one leading dot is
    // removed, the text is lowercased, and empty entries are skipped.
    for (QString ext : Extensions.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        ext = ext.trimmed();
        if (ext.startsWith(QLatin1Char('.')))
            ext.remove(0, 1);
        if (!ext.isEmpty())
            result << ext.toLower();
    }
    return result;
}

const FileType* FileType::Find(const QString& name)
{
    const auto& types = registry();
    // Searched from the end, so the most recently constructed type with that name wins.
    for (auto it = types.rbegin(); it != types.rend(); ++it) {
        if ((*it)->Name == name)
            return *it;
    }
    return nullptr;
}

QStringList FileType::ExtensionsOf(const QString& typeNames)
{
    QStringList result;
    for (const QString& name : typeNames.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (const FileType* type = Find(name.trimmed())) {
            for (const QString& ext : type->ExtensionList()) {
                if (!result.contains(ext))
                    result << ext;
            }
        }
    }
    return result;
}

QString FileType::NameFilters(const QString& typeNames)
{
    QStringList filters;
    for (const QString& name : typeNames.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const FileType* type = Find(name.trimmed());
        // Unknown names, and types with no extensions, add no filter.
        if (!type || type->ExtensionList().isEmpty())
            continue;
        QStringList patterns;
        for (const QString& ext : type->ExtensionList())
            patterns << QStringLiteral("*.") + ext;
        const QString filter = QStringLiteral("%1 (%2)").arg(type->Name, patterns.join(QLatin1Char(' ')));
        // A type named twice ("image/png;image/png") is offered once.
        if (!filters.contains(filter))
            filters << filter;
    }
    return filters.join(QStringLiteral(";;"));
}

QString FileType::OpenNameFilters(const QString& typeNames)
{
    const QString each = NameFilters(typeNames);
    // With zero or one filter there is nothing to combine, so the text is returned unchanged.
    if (!each.contains(QStringLiteral(";;")))
        return each;
    QStringList patterns;
    for (const QString& ext : ExtensionsOf(typeNames))
        patterns << QStringLiteral("*.") + ext;
    // For example, types with extensions png and jpg give "All supported files (*.png *.jpg);;"
    // followed by each type's own filter; ExtensionsOf has already removed duplicate extensions.
    return QStringLiteral("All supported files (%1);;").arg(patterns.join(QLatin1Char(' '))) + each;
}

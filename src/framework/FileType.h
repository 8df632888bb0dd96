#pragma once

#include <QString>
#include <QStringList>

// A file type known to the program: a name in MIME form, file-name
// extensions (each with its "." and separated by ";"), a Mac type and
// creator code. Every FileType that exists is registered: dialogs' filters
// and canvases' drop types name types by Name and reach their extensions.
class FileType {
public:
    FileType();
    ~FileType();
    FileType(const FileType&) = delete;
    FileType& operator=(const FileType&) = delete;

    QString Name;
    QString Extensions;
    QString MacType;
    QString MacCreator;

    // The extensions without the ".", lower case.
    QStringList ExtensionList() const;

    // The latest-made type with that name; nullptr when none.
    static const FileType* Find(const QString& name);
    // The extensions (without ".") of the types named in a ";"-separated
    // list; unknown names add nothing.
    static QStringList ExtensionsOf(const QString& typeNames);
    // Qt name filters for a ";"-separated list of type names, one per known
    // type ("image/png (*.png)", a type named twice once), joined by ";;";
    // "" when none is known.
    static QString NameFilters(const QString& typeNames);
    // The filters of an open dialog: when more than one known type is named,
    // first all of them together ("All supported files (*.bmp *.gif ...)"),
    // so that every file the dialog accepts shows at once, then each type
    // as NameFilters gives it.
    static QString OpenNameFilters(const QString& typeNames);
};

#pragma once

#include <QString>

#include "framework/FolderItem.h"

class TextField;

// The capture form every capture window carries: the chosen folder and
// file, the file's name and the two extensions that must agree, kept in
// step with the window's destination field (the chosen file's absolute
// path, also its help tag) and two hidden fields (the chosen name up to its
// first ".", and the whole name). The window owns the form as a private
// member; type and pointer options are the window's own.
//
// The handlers below are the steps each window runs on its form; none
// shows a message, and none fails on empty fields or odd names: a path that
// names no file leaves the form without a chosen file (Dest1 absent), and
// Start then captures nothing.
class CaptureForm {
public:
    // The window's destination field, base-name field (FileField0) and
    // name field (FileField1).
    CaptureForm(TextField& destField, TextField& baseField, TextField& nameField);

    FolderItemPtr Dest1;    // the chosen file (absent: no target)
    FolderItemPtr InitialF; // where the save dialog opens
    QString fName;          // the chosen file's name: the save dialog's suggestion
    FolderItemPtr Dest0;    // the destination folder
    QString Format;         // the extension of the chosen name, dot included
    QString MyFormat;       // the extension of the selected format, dot included

    // The opening's destination and names: Dest0 is the folder-or-Desktop
    // folder for destinationText, Format becomes extension, and the default
    // target is the item of Dest0 named pictureName (or "My picture" when it
    // is empty) followed by extension. fName, the base field and the name
    // field take that name. Returns the default target; none when the name
    // is not one path component (it holds a "/").
    FolderItemPtr OpenDestination(const QString& destinationText, const QString& pictureName,
                                  const QString& extension);
    // The opening's target: Dest1 becomes target; the destination field's
    // text and help tag its absolute path ("" when there is none).
    void SetTarget(const FolderItemPtr& target);

    // The format choice, after the window has recorded its own options:
    // MyFormat and Format become extension; Dest1 the file the extension
    // swap of the destination field's text names (the swap stays within the
    // file's name: "ab" becomes ".png" in the same folder); the field shows
    // it; the name field's text is swapped too. Dest0, InitialF, fName and
    // the base field stay as they are.
    void ChooseFormat(const QString& extension);

    // Select: the save dialog, titled "Save", opening in Dest0 (the Desktop
    // when Dest0 is unset or gone, which then stays Dest0), suggesting
    // fName, with the given filter. A chosen file becomes Dest1 and sets
    // Format (the name's last four characters), the destination field,
    // Dest0 (its folder), fName and both name fields. A cancel gives Dest1
    // back from the destination field's text and changes nothing else.
    void SelectTarget(const QString& filter);

    // The destination check: Dest0 is set and exists.
    bool DestinationFound() const;
    // The extension check: Format equals MyFormat, letter case aside (a
    // name typed as "SHOT.PNG" is a PNG file's name).
    bool ExtensionMatches() const;

    // The file Start writes now: the first free numbered name for Dest1 when
    // autoNumber is on and Dest1 exists (base: the base field's text),
    // else Dest1. None when Dest1 is absent.
    FolderItemPtr Target(bool autoNumber) const;

private:
    void showChosenFile(const QString& path);

    TextField& m_destField;
    TextField& m_baseField;
    TextField& m_nameField;
};

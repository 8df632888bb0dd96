#pragma once

#include <QString>

#include "framework/FolderItem.h"

class MenuItem;

// A modal question with up to three buttons (the framework's message
// dialog). The action button is the default button.
class MessageDialog {
public:
    enum Button { ActionButton, AlternateButton, CancelButton };
    // 0 note, 1 caution, 2 stop.
    int Icon = 0;
    QString Title;
    QString Message;
    QString Explanation;
    QString ActionCaption = QStringLiteral("OK");
    bool AlternateVisible = false;
    QString AlternateCaption = QStringLiteral("Don't Save");
    bool CancelVisible = false;
    QString CancelCaption = QStringLiteral("Cancel");

    // Shows the dialog modally; the button pressed. Escape or the close box
    // answer CancelButton when it is visible, else AlternateButton when that
    // is visible; a box that goes without an answer gives CancelButton.
    Button ShowModal() const;
};

// Asks a "Yes"/"No" question (caution icon, "Yes" the default button);
// true only when the answer is Yes: "No", Escape and closing the box are no.
bool AskYesNo(const QString& message, const QString& explanation);

// Choosing a folder. A fresh object per use.
class SelectFolderDialog {
public:
    QString ActionButtonCaption;
    QString Title;
    QString PromptText;
    FolderItemPtr InitialDirectory;
    // The chosen folder; none when the user cancels.
    FolderItemPtr ShowModal() const;
};

// Choosing an existing file. Filter: file type names separated by ";"
// (e.g. "image/png;image/jpeg;"), resolved through the registered FileTypes;
// names of no registered type are ignored. With several types the dialog
// first offers all of them at once, then each alone.
class OpenFileDialog {
public:
    QString Title;
    QString PromptText;
    QString Filter;
    FolderItemPtr InitialDirectory;
    FolderItemPtr ShowModal() const;
};

// Choosing where to save a file. No extension is added to the name typed.
class SaveFileDialog {
public:
    QString Title;
    QString PromptText;
    QString Filter;
    QString SuggestedFileName;
    FolderItemPtr InitialDirectory;
    FolderItemPtr ShowModal() const;
};

// Shows text in a modal message box with one OK button; returns when it is
// dismissed. The text is shown as given (plain text, line ends kept).
void MsgBox(const QString& text);

// The system's alert sound.
void Beep();

// The seam in front of everything modal the user answers. The real one uses
// Qt dialogs; tests install a fake that scripts answers and records texts.
// Filters reach it already resolved: Qt name filters such as
// "image/png (*.png)", separated by ";;".
class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual void ShowMessage(const QString& text) = 0;
    virtual MessageDialog::Button ShowMessageDialog(const MessageDialog& dialog) = 0;
    // Absolute paths chosen; "" when cancelled.
    virtual QString SelectFolder(const SelectFolderDialog& dialog) = 0;
    virtual QString OpenFile(const OpenFileDialog& dialog, const QString& nameFilters) = 0;
    virtual QString SaveFile(const SaveFileDialog& dialog, const QString& nameFilters) = 0;
    // Pops up menu at the pointer; the chosen item or nullptr.
    virtual MenuItem* PopUpMenu(MenuItem& menu) = 0;
    virtual void Beep() = 0;
};

// True while a modal dialog of the framework is open (its event loop runs).
bool ModalDialogOpen();

/*
 * Keeps the form's folder, file and extension state in step with three text fields the window
 * owns; the constructor only binds them as references, so the fields must outlive the form.
 * OpenDestination and then SetTarget set up the opening. ChooseFormat and SelectTarget change
 * Dest1 and the names later, and the destination field's text and help tag are written together
 * through showChosenFile. DestinationFound, ExtensionMatches and Target only read the state, for
 * the window's check and for Start.
 */
#include "capture/CaptureForm.h"

#include "capture/AutoNumber.h"
#include "capture/FileNames.h"
#include "capture/FolderOrDesktop.h"
#include "framework/Dialogs.h"
#include "framework/TextField.h"

CaptureForm::CaptureForm(TextField& destField, TextField& baseField, TextField& nameField)
    : m_destField(destField), m_baseField(baseField), m_nameField(nameField)
{
}

FolderItemPtr CaptureForm::OpenDestination(const QString& destinationText, const QString& pictureName,
                                           const QString& extension)
{
    Dest0 = FolderOrDesktop(destinationText);
    Format = extension;
    // Format is assigned first and used here, so an empty pictureName with extension ".png" gives
    // "My picture.png".
    const QString name = (pictureName.isEmpty() ? QStringLiteral("My picture") : pictureName) + Format;
    const FolderItemPtr target = Dest0 ? Dest0->Child(name) : nullptr;
    // With no target, fName keeps the composed name, so the fields still show a name.
    fName = target ? target->Name() : name;
    // The base field keeps the part before the first dot, so "shot.v2.png" gives "shot".
    m_baseField.SetText(NameBeforeFirstDot(fName));
    m_nameField.SetText(fName);
    return target;
}

void CaptureForm::SetTarget(const FolderItemPtr& target)
{
    Dest1 = target;
    showChosenFile(Dest1 ? Dest1->AbsolutePath() : QString());
}

void CaptureForm::ChooseFormat(const QString& extension)
{
    MyFormat = extension;
    // The swap works on the file's name within its folder: a name shorter
    // than four characters is replaced whole, never eaten into the folder's
    // path. An empty field (while the window opens) names no file.
    const FolderItemPtr shown = GetFolderItem(m_destField.Text(), 0);
    const FolderItemPtr folder = shown ? shown->Parent() : nullptr;
    // With no shown item there is no parent either, and Dest1 becomes absent.
    Dest1 = folder ? folder->Child(SwapExtension(shown->Name(), MyFormat)) : nullptr;
    showChosenFile(Dest1 ? Dest1->AbsolutePath() : QString());
    // Format follows the new extension as well. ExtensionMatches therefore passes after a format
    // choice until Select picks a name with another extension.
    Format = extension;
    // The name field is swapped on its own text, not taken from Dest1; the base field is left
    // alone.
    m_nameField.SetText(SwapExtension(m_nameField.Text(), MyFormat));
}

void CaptureForm::SelectTarget(const QString& filter)
{
    if (!DestinationFound())
        Dest0 = SpecialFolder::Desktop();
    InitialF = Dest0;

    SaveFileDialog dialog;
    dialog.InitialDirectory = InitialF;
    dialog.PromptText = QString();
    dialog.SuggestedFileName = fName;
    dialog.Title = QStringLiteral("Save");
    dialog.Filter = filter;
    Dest1 = dialog.ShowModal();

    if (Dest1) {
        const QString name = Dest1->Name();
        // Taking the last four characters keeps the dot only for three-letter extensions. "a.jpeg"
        // gives "jpeg", which does not equal ".jpg", so the extension marker shows.
        Format = name.right(4);
        showChosenFile(Dest1->AbsolutePath());
        Dest0 = Dest1->Parent();
        fName = name;
        m_baseField.SetText(NameBeforeFirstDot(fName));
        m_nameField.SetText(fName);
    } else {
        // The dialog's cancel wrote an empty Dest1, so the file is rebuilt from the field's path.
        Dest1 = GetFolderItem(m_destField.Text(), 0);
    }
}

bool CaptureForm::DestinationFound() const
{
    // Exists is asked at each call, so a folder removed after the opening fails the check.
    return Dest0 && Dest0->Exists();
}

bool CaptureForm::ExtensionMatches() const
{
    return Format.compare(MyFormat, Qt::CaseInsensitive) == 0;
}

FolderItemPtr CaptureForm::Target(bool autoNumber) const
{
    // The base field's text is the stem CaptureTarget numbers from.
    return CaptureTarget(Dest1, m_baseField.Text(), autoNumber);
}

void CaptureForm::showChosenFile(const QString& path)
{
    m_destField.SetText(path);
    m_destField.SetHelpTag(path);
}

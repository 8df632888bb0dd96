/*
 * Provides the Qt-backed implementation of the Dialogs seam, and the free functions and ShowModal
 * methods that send every modal question through Seam<Dialogs>::get(), so tests can put a fake in
 * its place. Each dialog runs inside a ModalScope, parented to the active window. The file
 * choosers share chooseFile, which builds a non-native QFileDialog and lets each caller add its
 * own settings. A chosen path becomes a FolderItem, and an empty one becomes none. Pop-up menus
 * are built recursively from a MenuItem tree, and each leaf action is mapped back to its item.
 */
#include "framework/Dialogs.h"

#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <map>

#include "framework/Application.h"
#include "framework/FileType.h"
#include "framework/MenuItem.h"
#include "framework/Seam.h"
#include "framework/WidgetSupport.h"

namespace {

// Message boxes without a title of their own carry the program's.
QString messageTitle(const QString& own = QString())
{
    // An explicit title wins; otherwise the running application's title is used, or empty when
    // there is no Application instance.
    if (!own.isEmpty())
        return own;
    const Application* app = Application::Instance();
    return app ? app->Title() : QString();
}

QString startFolder(const FolderItemPtr& folder)
{
    return folder ? folder->AbsolutePath() : QString();
}

// Shows the prompt text as a line across the dialog's foot, below the
// title, the folders and the buttons.
void addPrompt(QFileDialog& box, const QString& prompt)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    // The prompt line is added only when the dialog's layout is a grid; otherwise it is left out.
    if (!grid)
        return;
    auto* label = new QLabel(prompt, &box);
    label->setObjectName(QStringLiteral("PromptText"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // The label goes in a new row below all existing rows and spans every column, so it sits at
    // the dialog's foot.
    grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
}

// Shows a file dialog of that mode, made ready by setUp; the path chosen, or
// "" when the user cancels. A prompt without a title is the title.
template <class Dialog, class SetUp>
QString chooseFile(const Dialog& dialog, QFileDialog::FileMode mode, SetUp&& setUp)
{
    ModalScope modal;
    const bool promptIsTitle = dialog.Title.isEmpty();
    QFileDialog box(QApplication::activeWindow(), promptIsTitle ? dialog.PromptText : dialog.Title,
        startFolder(dialog.InitialDirectory));
    // The same dialog on every desktop, with room for a prompt line.
    box.setOption(QFileDialog::DontUseNativeDialog, true);
    // With a title set, the prompt becomes the extra foot line; an empty prompt adds nothing.
    if (!promptIsTitle && !dialog.PromptText.isEmpty())
        addPrompt(box, dialog.PromptText);
    box.setFileMode(mode);
    // setUp runs after the file mode is set, so it can adjust options such as the accept label,
    // the accept mode or the filters.
    setUp(box);
    // A cancelled box, or an accepted one with no selection, yields an empty path, which itemFor
    // turns into no item.
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty())
        return QString();
    return box.selectedFiles().first();
}

// nameFilters: filters separated by ";;" ("" shows every file).
void setNameFilters(QFileDialog& box, const QString& nameFilters)
{
    // With an empty string, Qt's default filter stays in place, so every file is shown.
    if (!nameFilters.isEmpty())
        box.setNameFilters(nameFilters.split(QStringLiteral(";;")));
}

// Walks the MenuItem tree depth first; only leaf actions are recorded, so a submenu title can
// never be returned as the chosen item.
void addItems(QMenu* menu, MenuItem& model, std::map<QAction*, MenuItem*>& actions)
{
    for (int i = 0; i < model.Count(); ++i) {
        MenuItem* item = model.Item(i);
        if (item->IsSeparator()) {
            menu->addSeparator();
        } else if (item->Count() > 0) {
            QMenu* sub = menu->addMenu(item->Text());
            sub->setEnabled(item->Enabled());
            addItems(sub, *item, actions);
        } else {
            QAction* action = menu->addAction(item->Text());
            action->setEnabled(item->Enabled());
            if (!item->KeySequence().isEmpty())
                action->setShortcut(item->KeySequence());
            actions[action] = item;
        }
    }
}

class RealDialogs : public Dialogs {
public:
    void ShowMessage(const QString& text) override
    {
        ModalScope modal;
        QMessageBox box(QApplication::activeWindow());
        box.setTextFormat(Qt::PlainText);
        box.setWindowTitle(messageTitle());
        box.setText(text);
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
    }

    MessageDialog::Button ShowMessageDialog(const MessageDialog& dialog) override
    {
        ModalScope modal;
        QMessageBox box(QApplication::activeWindow());
        box.setTextFormat(Qt::PlainText);
        box.setWindowTitle(messageTitle(dialog.Title));
        box.setText(dialog.Message);
        box.setInformativeText(dialog.Explanation);
        // Icon codes follow MessageDialog: 1 is caution and 2 is stop; any other value, including
        // 0, shows the information icon.
        switch (dialog.Icon) {
        case 1:
            box.setIcon(QMessageBox::Warning);
            break;
        case 2:
            box.setIcon(QMessageBox::Critical);
            break;
        default:
            box.setIcon(QMessageBox::Information);
            break;
        }
        QPushButton* action = box.addButton(dialog.ActionCaption, QMessageBox::AcceptRole);
        QPushButton* alternate = dialog.AlternateVisible
            ? box.addButton(dialog.AlternateCaption, QMessageBox::DestructiveRole) : nullptr;
        QPushButton* cancel = dialog.CancelVisible
            ? box.addButton(dialog.CancelCaption, QMessageBox::RejectRole) : nullptr;
        box.setDefaultButton(action);
        // Escape and the close box answer with the cancel button, else with
        // the alternate one: a dismissed question never counts as its action.
        if (cancel)
            box.setEscapeButton(cancel);
        else if (alternate)
            box.setEscapeButton(alternate);
        box.exec();
        // The clicked button's identity decides the answer: with only action and alternate
        // visible, Escape clicks alternate and yields AlternateButton.
        if (box.clickedButton() == action)
            return MessageDialog::ActionButton;
        if (alternate && box.clickedButton() == alternate)
            return MessageDialog::AlternateButton;
        // Cancel, or the box went without an answer.
        return MessageDialog::CancelButton;
    }

    QString SelectFolder(const SelectFolderDialog& dialog) override
    {
        return chooseFile(dialog, QFileDialog::Directory, [&](QFileDialog& box) {
            box.setOption(QFileDialog::ShowDirsOnly, true);
            if (!dialog.ActionButtonCaption.isEmpty())
                box.setLabelText(QFileDialog::Accept, dialog.ActionButtonCaption);

        });
    }

    QString OpenFile(const OpenFileDialog& dialog, const QString& nameFilters) override
    {
        return chooseFile(dialog, QFileDialog::ExistingFile, [&](QFileDialog& box) {
            box.setAcceptMode(QFileDialog::AcceptOpen);
            setNameFilters(box, nameFilters);
        });
    }

    QString SaveFile(const SaveFileDialog& dialog, const QString& nameFilters) override
    {
        return chooseFile(dialog, QFileDialog::AnyFile, [&](QFileDialog& box) {
            box.setAcceptMode(QFileDialog::AcceptSave);
            setNameFilters(box, nameFilters);
            if (!dialog.SuggestedFileName.isEmpty())
                box.selectFile(dialog.SuggestedFileName);
        });
    }

    MenuItem* PopUpMenu(MenuItem& menu) override
    {
        ModalScope modal;
        QMenu view;
        std::map<QAction*, MenuItem*> actions;
        addItems(&view, menu, actions);
        // exec blocks until a choice is made or the menu is dismissed; a dismissal gives nullptr,
        // which is not in the map, so the result is nullptr.
        QAction* chosen = view.exec(QCursor::pos());
        auto it = actions.find(chosen);
        return it == actions.end() ? nullptr : it->second;
    }

    void Beep() override { QApplication::beep(); }
};

FolderItemPtr itemFor(const QString& path)
{
    return path.isEmpty() ? nullptr : FolderItem::FromPath(path);
}

}

// The real implementation is a function-local static, built on first use and shared by every
// caller.
template <>
Dialogs& Seam<Dialogs>::real()
{
    static RealDialogs dialogs;
    return dialogs;
}

MessageDialog::Button MessageDialog::ShowModal() const
{
    return Seam<Dialogs>::get().ShowMessageDialog(*this);
}

bool AskYesNo(const QString& message, const QString& explanation)
{
    // There is no cancel button, so the escape button is the alternate ("No").
    MessageDialog dialog;
    dialog.Icon = 1;
    dialog.Message = message;
    dialog.Explanation = explanation;
    dialog.ActionCaption = QStringLiteral("Yes");
    dialog.AlternateVisible = true;
    dialog.AlternateCaption = QStringLiteral("No");
    // Only "Yes" itself is a yes: "No", Escape or closing the box is a no.
    return dialog.ShowModal() == MessageDialog::ActionButton;
}

FolderItemPtr SelectFolderDialog::ShowModal() const
{
    return itemFor(Seam<Dialogs>::get().SelectFolder(*this));
}

FolderItemPtr OpenFileDialog::ShowModal() const
{
    // Several types give the open dialog a combined "All supported files" filter first; the save
    // dialog below gets only the per-type filters.
    return itemFor(Seam<Dialogs>::get().OpenFile(*this, FileType::OpenNameFilters(Filter)));
}

FolderItemPtr SaveFileDialog::ShowModal() const
{
    return itemFor(Seam<Dialogs>::get().SaveFile(*this, FileType::NameFilters(Filter)));
}

void MsgBox(const QString& text) { Seam<Dialogs>::get().ShowMessage(text); }

void Beep() { Seam<Dialogs>::get().Beep(); }

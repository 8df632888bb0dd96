// The real dialogs as the user sees them: titles and prompt texts.
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "framework/Application.h"
#include "framework/Dialogs.h"

namespace {

// Looks at the modal dialog once it is up, then dismisses it.
void whenUp(std::function<void(QWidget*)> look)
{
    QTimer::singleShot(0, [look] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        look(dialog);
        if (auto* box = qobject_cast<QDialog*>(dialog))
            box->reject();
    });
}

class RealDialogsTest : public ::testing::Test {
protected:
    Application app;
};

TEST_F(RealDialogsTest, MessageBoxesCarryTheProgramsTitle)
{
    app.SetTitle(QStringLiteral("Quorvane"));
    QString title;
    QString text;
    whenUp([&](QWidget* dialog) {
        title = dialog->windowTitle();
        text = qobject_cast<QMessageBox*>(dialog)->text();
    });
    MsgBox(QStringLiteral("Database Error"));
    EXPECT_EQ(title, "Quorvane");
    EXPECT_EQ(text, "Database Error");
}

TEST_F(RealDialogsTest, AFolderDialogShowsItsTitleAndItsPrompt)
{
    SelectFolderDialog folder;
    folder.Title = QStringLiteral("Seleting a default export folder...");
    folder.PromptText = QStringLiteral("The export destination will automatically point to this folder");
    QString title;
    QString prompt;
    whenUp([&](QWidget* dialog) {
        title = dialog->windowTitle();
        if (auto* label = dialog->findChild<QLabel*>(QStringLiteral("PromptText"))) {
            prompt = label->text();
            EXPECT_FALSE(label->isHidden());
        }
    });
    EXPECT_FALSE(folder.ShowModal());
    EXPECT_EQ(title, folder.Title);
    EXPECT_EQ(prompt, folder.PromptText);
}

TEST_F(RealDialogsTest, APromptWithoutATitleIsTheTitle)
{
    SelectFolderDialog folder;
    folder.PromptText = QStringLiteral("Select a folder");
    QString title;
    bool promptLine = true;
    whenUp([&](QWidget* dialog) {
        title = dialog->windowTitle();
        promptLine = dialog->findChild<QLabel*>(QStringLiteral("PromptText")) != nullptr;
    });
    folder.ShowModal();
    EXPECT_EQ(title, "Select a folder");
    EXPECT_FALSE(promptLine);
}

} // namespace

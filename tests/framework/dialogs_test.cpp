// The real dialogs as the user sees them: titles and prompt texts, and
// questions that only "Yes" itself answers with yes.
#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "framework/Application.h"
#include "framework/Dialogs.h"

namespace {

// Looks at the modal dialog once it is up, then dismisses it.
void whenUp(std::function<void(QWidget*)> look)
{
    // singleShot with zero delay only runs once an event loop spins, which here is the modal
    // dialog's own loop, so whenUp must be called before the blocking call that shows the dialog;
    // the ASSERT_NE only leaves this lambda, not the test.
    QTimer::singleShot(0, [look] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        look(dialog);
        // Rejecting after the look lets the blocking call return even when the look did not answer
        // the dialog itself.
        if (auto* box = qobject_cast<QDialog*>(dialog))
            box->reject();
    });
}

// Each test gets a fresh Application, so a title set in one test does not carry into the next.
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
    // Blocks until whenUp rejects the box, so title and text are filled before the checks below.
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
        // If no label is found, prompt stays empty and the comparison with PromptText below fails.
        if (auto* label = dialog->findChild<QLabel*>(QStringLiteral("PromptText"))) {
            prompt = label->text();
            EXPECT_FALSE(label->isHidden());
        }
    });
    // The dialog was rejected by whenUp, so ShowModal reports no folder chosen.
    EXPECT_FALSE(folder.ShowModal());
    EXPECT_EQ(title, folder.Title);
    EXPECT_EQ(prompt, folder.PromptText);
}

TEST_F(RealDialogsTest, APromptWithoutATitleIsTheTitle)
{
    SelectFolderDialog folder;
    folder.PromptText = QStringLiteral("Select a folder");
    QString title;
    // Starts true, so the check only passes if the look ran and found no prompt label.
    bool promptLine = true;
    whenUp([&](QWidget* dialog) {
        title = dialog->windowTitle();
        promptLine = dialog->findChild<QLabel*>(QStringLiteral("PromptText")) != nullptr;
    });
    folder.ShowModal();
    EXPECT_EQ(title, "Select a folder");
    EXPECT_FALSE(promptLine);
}

// Matches the button's exact caption; with no match it records a non-fatal failure and leaves the
// box open for whenUp to reject.
void clickButton(QMessageBox& box, const QString& caption)
{
    for (QAbstractButton* button : box.buttons()) {
        if (button->text() == caption) {
            button->click();
            return;
        }
    }
    ADD_FAILURE() << "no button " << caption.toStdString();
}

TEST_F(RealDialogsTest, OnlyYesAnswersAQuestionWithYes)
{
    struct Case {
        const char* name;
        std::function<void(QMessageBox&)> answer;
        bool yes;
    };
    // Escape and closing the box dismiss it without choosing a button, and must not count as yes.
    const Case cases[] = {
        { "Yes", [](QMessageBox& box) { clickButton(box, QStringLiteral("Yes")); }, true },
        { "No", [](QMessageBox& box) { clickButton(box, QStringLiteral("No")); }, false },
        { "Escape", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }, false },
        { "close box", [](QMessageBox& box) { box.close(); }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString shown;
        // Each round queues its own timer before AskYesNo, so the look only sees that round's
        // dialog.
        whenUp([&shown, answer = c.answer](QWidget* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            ASSERT_NE(box, nullptr);
            // Joining with '|' checks the main and informative texts in one comparison.
            shown = box->text() + QLatin1Char('|') + box->informativeText();
            answer(*box);
        });
        EXPECT_EQ(AskYesNo(QStringLiteral("Delete all desktop pictures?"),
                           QStringLiteral("Auto-select will be set to off")), c.yes);
        EXPECT_EQ(shown, QStringLiteral("Delete all desktop pictures?|Auto-select will be set to off"));
    }
}

TEST_F(RealDialogsTest, AQuestionWithCancelAnswersCancelOnEscape)
{
    MessageDialog dialog;
    dialog.Message = QStringLiteral("Save?");
    dialog.AlternateVisible = true;
    dialog.CancelVisible = true;
    // With both the alternate and cancel buttons shown, Escape must map to CancelButton.
    whenUp([](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); });
    EXPECT_EQ(dialog.ShowModal(), MessageDialog::CancelButton);
}

} // namespace

// The real question dialog: only "Yes" itself answers yes.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "framework/Dialogs.h"

namespace {

// Runs answer on the modal box as soon as it is up.
void AnswerWhenOpen(std::function<void(QMessageBox&)> answer)
{
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        poll->stop();
        poll->deleteLater();
        answer(*box);
    });
    poll->start();
}

void ClickButton(QMessageBox& box, const QString& caption)
{
    for (QAbstractButton* button : box.buttons()) {
        if (button->text() == caption) {
            button->click();
            return;
        }
    }
    ADD_FAILURE() << "no button " << caption.toStdString();
    box.done(0);
}

struct AnswerCase {
    const char* name;
    std::function<void(QMessageBox&)> answer;
    bool yes;
};

TEST(RealQuestionTest, OnlyYesIsAYes)
{
    const AnswerCase cases[] = {
        { "Yes", [](QMessageBox& box) { ClickButton(box, QStringLiteral("Yes")); }, true },
        { "No", [](QMessageBox& box) { ClickButton(box, QStringLiteral("No")); }, false },
        { "Escape", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }, false },
        { "close box", [](QMessageBox& box) { box.close(); }, false },
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        QString shown;
        AnswerWhenOpen([&shown, answer = c.answer](QMessageBox& box) {
            shown = box.text() + QLatin1Char('|') + box.informativeText();
            answer(box);
        });
        EXPECT_EQ(AskYesNo(QStringLiteral("Delete all desktop pictures?"),
                           QStringLiteral("Auto-select will be set to off")), c.yes);
        EXPECT_EQ(shown, QStringLiteral("Delete all desktop pictures?|Auto-select will be set to off"));
    }
}

TEST(RealQuestionTest, ABoxWithCancelAnswersCancelOnEscape)
{
    MessageDialog dialog;
    dialog.Message = QStringLiteral("Save?");
    dialog.AlternateVisible = true;
    dialog.CancelVisible = true;
    AnswerWhenOpen([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); });
    EXPECT_EQ(dialog.ShowModal(), MessageDialog::CancelButton);
}

} // namespace

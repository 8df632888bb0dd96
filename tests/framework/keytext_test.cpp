// The key texts the program's key handlers see.
#include <QKeyEvent>
#include <gtest/gtest.h>

#include "framework/WidgetSupport.h"

namespace {

TEST(KeyText, NamedKeysGiveTheirCharacterAndOthersTheirText)
{
    // Return and Enter carry the same text yet are expected to give 13 and 3, so KeyText goes by
    // the key code for named keys; Backtab and Delete get a character although their text is
    // empty, and F1 gives empty text.
    const struct {
        int key;
        QString text;
        QString expected;
    } cases[] = {
        { Qt::Key_Return, "\r", QString(QChar(13)) },
        { Qt::Key_Enter, "\r", QString(QChar(3)) },
        { Qt::Key_Escape, "\x1b", QString(QChar(27)) },
        { Qt::Key_Tab, "\t", QString(QChar(9)) },
        { Qt::Key_Backtab, "", QString(QChar(9)) },
        { Qt::Key_Backspace, "\b", QString(QChar(8)) },
        { Qt::Key_Delete, "", QString(QChar(127)) },
        { Qt::Key_Left, "", QString(QChar(28)) },
        { Qt::Key_Right, "", QString(QChar(29)) },
        { Qt::Key_Up, "", QString(QChar(30)) },
        { Qt::Key_Down, "", QString(QChar(31)) },
        { Qt::Key_A, "a", "a" },
        { Qt::Key_5, "5", "5" },
        { Qt::Key_F1, "", "" },
    };
    for (const auto& c : cases) {
        const QKeyEvent event(QEvent::KeyPress, c.key, Qt::NoModifier, c.text);
        EXPECT_EQ(KeyText(&event), c.expected) << c.key;
    }
}

}

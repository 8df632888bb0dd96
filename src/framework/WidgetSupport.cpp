/*
 * Shared helpers for framework widgets: a count of open modal dialogs kept by ModalScope, key text
 * for key handlers, palette colouring and backdrop painting.
 */
#include "framework/WidgetSupport.h"

#include <QKeyEvent>
#include <QPainter>
#include <QWidget>

namespace {
// Nested scopes stack, so ModalDialogOpen stays true until the last ModalScope is destroyed.
int g_modalDepth = 0;
}

ModalScope::ModalScope() { ++g_modalDepth; }
ModalScope::~ModalScope() { --g_modalDepth; }

bool ModalDialogOpen() { return g_modalDepth > 0; }

QString KeyText(const QKeyEvent* event)
{
    static const struct {
        int key;
        char16_t code;
    } named[] = {
        { Qt::Key_Return, 13 },
        { Qt::Key_Enter, 3 },
        { Qt::Key_Escape, 27 },
        { Qt::Key_Tab, 9 },
        { Qt::Key_Backtab, 9 },
        { Qt::Key_Backspace, 8 },
        { Qt::Key_Delete, 127 },
        { Qt::Key_Left, 28 },
        { Qt::Key_Right, 29 },
        { Qt::Key_Up, 30 },
        { Qt::Key_Down, 31 },
    };
    // The first matching entry wins; Backtab shares Tab's code.
    for (const auto& entry : named) {
        if (event->key() == entry.key)
            return QString(QChar(entry.code));
    }
    // Keys not in the table fall back to the typed text, which is empty for keys that type
    // nothing.
    return event->text();
}

void SetPaletteColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour)
{
    if (!widget)
        return;
    // The palette is returned as a copy, so it is changed and then set back.
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

void PaintBackdrop(QWidget* widget, const PicturePtr& backdrop)
{
    if (!backdrop)
        return;
    QPainter painter(widget);
    painter.drawImage(0, 0, backdrop->Image());
}

#pragma once

// Small helpers shared by the framework's own sources (not for the program).

#include <QColor>
#include <QEvent>
#include <QObject>
#include <QPalette>
#include <QString>
#include <functional>

#include "framework/Picture.h"

class QKeyEvent;
class QWidget;

// An event filter that runs a function.
class FunctionFilter : public QObject {
public:
    explicit FunctionFilter(std::function<bool(QObject*, QEvent*)> filter, QObject* parent = nullptr)
        : QObject(parent), m_filter(std::move(filter)) { }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override { return m_filter(watched, event); }

private:
    std::function<bool(QObject*, QEvent*)> m_filter;
};

// The text of a key as the program's key handlers see it: chr(13) Return,
// chr(3) keypad Enter, chr(27) Escape, chr(9) Tab, chr(8) Backspace,
// chr(127) Delete, chr(28)..chr(31) left, right, up, down; else the typed
// text.
QString KeyText(const QKeyEvent* event);

// Counts the framework's open modal dialogs.
class ModalScope {
public:
    ModalScope();
    ~ModalScope();
};

// Qt's horizontal alignment for a text control's Align value (Default is
// left, as Left).
template <class Align>
Qt::Alignment HorizontalAlignment(Align align)
{
    if (align == Align::Center)
        return Qt::AlignHCenter;
    if (align == Align::Right)
        return Qt::AlignRight;
    return Qt::AlignLeft;
}

// Sets one colour of a widget's palette; nothing without a widget.
void SetPaletteColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour);

// Paints a backdrop picture at the widget's top-left, unscaled (nothing
// without one); for a widget's paintEvent.
void PaintBackdrop(QWidget* widget, const PicturePtr& backdrop);

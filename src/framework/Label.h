#pragma once

#include <QColor>

#include "framework/Control.h"

// A static text (plain text, never rich text). Mouse events and the pointer
// shape come from RectControl.
class Label : public RectControl {
public:
    enum class Align { Default, Left, Center, Right };

    void Create(::Window* window, const QString& name, int left, int top, int width, int height);

    QString Text() const { return m_text; }
    void SetText(const QString& text);

    QColor TextColor() const { return m_textColor; }
    void SetTextColor(const QColor& colour);

    Align Alignment() const { return m_align; }
    void SetAlignment(Align align);

    // Wraps over several lines when on.
    void SetMultiline(bool on);

private:
    void applyColour();
    void applyAlignment();

    QString m_text;
    QColor m_textColor { Qt::black };
    Align m_align = Align::Default;
    bool m_multiline = false;
};

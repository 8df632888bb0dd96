#include "framework/Label.h"

#include <QLabel>

#include "framework/WidgetSupport.h"

void Label::Create(::Window* window, const QString& name, int left, int top, int width, int height)
{
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    attach(window, name, label, left, top, width, height);
    applyColour();
}

void Label::SetText(const QString& text)
{
    m_text = text;
    if (auto* label = qobject_cast<QLabel*>(Widget()))
        label->setText(text);
}

void Label::SetTextColor(const QColor& colour)
{
    m_textColor = colour;
    applyColour();
}

void Label::applyColour() { SetPaletteColour(Widget(), QPalette::WindowText, m_textColor); }

void Label::SetAlignment(Align align)
{
    m_align = align;
    if (auto* label = qobject_cast<QLabel*>(Widget()))
        label->setAlignment(HorizontalAlignment(align) | Qt::AlignTop);
}

void Label::SetMultiline(bool on)
{
    m_multiline = on;
    if (auto* label = qobject_cast<QLabel*>(Widget()))
        label->setWordWrap(on);
}

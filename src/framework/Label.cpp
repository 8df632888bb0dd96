#include "framework/Label.h"

#include <QLabel>

#include "framework/WidgetSupport.h"

void Label::Create(::Window* window, const QString& name, int left, int top, int width, int height)
{
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    attach(window, name, label, left, top, width, height);
    applyAlignment();
    applyColour();
}

void Label::SetText(const QString& text)
{
    m_text = text;
    if (auto* label = qobject_cast<QLabel*>(Widget()))
        label->setText(text);
    applyAlignment();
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
    applyAlignment();
}

void Label::applyAlignment()
{
    // A one-line label stands beside a field or a button of about its
    // height: centring it vertically puts its text on the same line as
    // theirs. Text of several lines starts at the top.
    const bool severalLines = m_multiline || m_text.contains(QLatin1Char('\n'));
    if (auto* label = qobject_cast<QLabel*>(Widget()))
        label->setAlignment(HorizontalAlignment(m_align) | (severalLines ? Qt::AlignTop : Qt::AlignVCenter));
}

void Label::SetMultiline(bool on)
{
    m_multiline = on;
    if (auto* label = qobject_cast<QLabel*>(Widget()))
        label->setWordWrap(on);
    applyAlignment();
}

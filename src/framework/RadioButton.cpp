/*
 * Exclusivity is done by the framework, not by Qt. RadioWidget switches off Qt's grouping and
 * reports each off-to-on toggle to turnedOn. turnedOn switches off the other buttons that are on
 * in the same container and page, then fires the action.
 */
#include "framework/RadioButton.h"

#include <QRadioButton>

#include "framework/Window.h"

// A radio button whose group the framework keeps: a click never turns an
// 'on' button off.
class RadioWidget : public QRadioButton {
public:
    explicit RadioWidget(RadioButton* owner) : m_owner(owner)
    {
        // With auto-exclusive on, Qt would group buttons by parent widget instead of by the
        // framework's container.
        setAutoExclusive(false);
        QObject::connect(this, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                m_owner->turnedOn();
        });
    }

protected:
    void nextCheckState() override
    {
        // A click on a button that is already on changes nothing, so toggled does not fire and no
        // action runs.
        if (!isChecked())
            setChecked(true);
    }

private:
    RadioButton* m_owner;
};

void RadioButton::Create(::Window* window, const QString& name, int left, int top, int width, int height)
{
    attach(window, name, new RadioWidget(this), left, top, width, height);
}

void RadioButton::turnedOn()
{
    // The others of this button's container go off first.
    if (ParentWindow()) {
        for (Control* c : ParentWindow()->Controls()) {
            auto* other = dynamic_cast<RadioButton*>(c);
            // Container and page must both match; radios on other pages of the same container form
            // separate groups.
            if (other && other != this && other->Container() == Container()
                && other->ContainerPage() == ContainerPage() && other->Value())
                other->SetValue(false);
        }
    }
    fireAction();
}

int IndexOfOn(const ControlArray<RadioButton>& radios)
{
    // Returns the first one on in array order.
    for (int i = 0; i < radios.Count(); ++i) {
        if (radios[i].Value())
            return i;
    }
    return -1;
}

/*
 * Implements the delay field's three-digit mask, its upper clamp and its arrow steps, keeping
 * arrow results between 1 and 120 seconds.
 */
#include "preferences/DelayField.h"

#include "framework/Text.h"
#include <QWidget>

#include "framework/TextField.h"

namespace DelayField {

namespace {
const int kLongestDelay = 120;
const int kShortestDelay = 1;
}

void SelChange(TextField& field)
{
    field.SetMask(QStringLiteral("###"));
    Clamp(field);
}

void Clamp(TextField& field)
{
    if (Val(field.Text()) > kLongestDelay)
        field.SetText(Str(kLongestDelay));
}

void Up(TextField& field)
{
    // Example: "119" steps to 120, and "120" would give 121, which the cap holds at 120.
    int n = RealToInteger(Val(field.Text()) + 1);
    if (n > kLongestDelay)
        n = kLongestDelay;
    field.SetText(Str(n));
    field.Refresh();
}

void Down(TextField& field)
{
    // Example: "5" steps to 4, while "1" gives 0, which is raised back to 1.
    int n = RealToInteger(Val(field.Text()) - 1);
    if (n < kShortestDelay)
        n = kShortestDelay;
    field.SetText(Str(n));
    field.Refresh();
}

}

/*
 * Holds each dimension field to a four-digit mask at every selection change.
 */
#include "preferences/DimensionField.h"

#include <QWidget>

#include "framework/TextField.h"

namespace DimensionField {

void SelChange(TextField& field)
{
    field.SetMask(QStringLiteral("####"));
}

}

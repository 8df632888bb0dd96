#pragma once

#include <QString>

#include "framework/RadioButton.h"

class CaptureForm;

// The format radio buttons and the Select button of the windows that offer
// the nine capture formats (Folder shot, Quick shot).

// A format radio's action: pictFormat takes the row's capture type option
// (" -tpng"), then the form takes the row's extension. An index outside the
// table does nothing.
void ChooseCaptureFormat(int index, QString& pictFormat, CaptureForm& form);

// The Select button's action: the form's save dialog with the filter of the
// format that is on; PNG's while none is.
void SelectCaptureTarget(const ControlArray<RadioButton>& formatRadios, CaptureForm& form);

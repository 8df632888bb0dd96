/*
 * Ties the format radios to the capture format table: a radio's index picks the row whose type
 * option and extension go to the caller and the form. If no radio is on, Select uses the fallback
 * row's filter.
 */
#include "capture/CaptureFormatChoice.h"

#include "capture/CaptureForm.h"
#include "capture/CaptureFormatTable.h"

void ChooseCaptureFormat(int index, QString& pictFormat, CaptureForm& form)
{
    const CaptureFormatRows& rows = CaptureFormatTable();
    if (index < 0 || index >= int(rows.size()))
        return;
    pictFormat = rows[size_t(index)].typeOption;
    form.ChooseFormat(rows[size_t(index)].extension);
}

void SelectCaptureTarget(const ControlArray<RadioButton>& formatRadios, CaptureForm& form)
{
    const int on = IndexOfOn(formatRadios);
    form.SelectTarget(CaptureFormatTable()[size_t(on < 0 ? kCaptureFormatFallback : on)].filter);
}

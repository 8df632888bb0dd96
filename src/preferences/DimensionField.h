#pragma once

class TextField;

// A text field holding a pixel count: at every selection change typing is
// held to four digits ("####"); there is no cap.
namespace DimensionField {

void SelChange(TextField& field);

}

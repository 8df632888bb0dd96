#pragma once

class TextField;

// A text field holding a delay in whole seconds, with up/down arrows beside
// it. The Preferences window and the Partial shot and Quick shot windows
// share these rules.
namespace DelayField {

// At every selection change: typing is held to three digits ("###"), then
// the clamp.
void SelChange(TextField& field);
// The clamp (also every 250 ms in the capture windows): a value above 120
// becomes "120"; nothing else is corrected.
void Clamp(TextField& field);
// The Up arrow: the value plus one, at most 120.
void Up(TextField& field);
// The Down arrow: the value minus one, at least 1.
void Down(TextField& field);

}

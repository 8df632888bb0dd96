#pragma once

// Module-level state shared by the windows.
namespace Module1 {
// The main window's position as last seen by its open or moved event (or as
// placed at start-up); the Preferences window opens there.
extern int WindowLeft;
extern int WindowTop;
}

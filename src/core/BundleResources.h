#pragma once

#include "desktop/Sound.h"
#include "framework/Picture.h"

// The bundle's pictures and its sound, each reached through an accessor
// named after its file in the bundle's Resources folder. A resource is
// opened at its first use and kept for the life of the process; every user
// shares the same object.
//
// A picture that could not be opened (Resources folder or file missing, or
// not a picture) is looked for again at its next use. The sound is looked
// for only once: when that attempt fails, KeenBell13 gives no sound for the
// rest of the run. Nothing is ever reported.

PicturePtr Background2();   // "Background2.png": main window backdrop
PicturePtr Button1a();      // "Button1a.png": Folder shot button, normal face
PicturePtr Button1b();      // "Button1b.png": Folder shot button, pressed
PicturePtr Button2a();      // "Button2a.png": Partial shot button, normal face
PicturePtr Button2b();      // "Button2b.png": Partial shot button, pressed
PicturePtr Button3a();      // "Button3a.png": Quick shot button, normal face
PicturePtr Button3b();      // "Button3b.png": Quick shot button, pressed
PicturePtr TopLeft();       // "TopLeft.png": corner picture, top-left
PicturePtr TopRight();      // "TopRight.png"
PicturePtr BottomLeft();    // "BottomLeft.png"
PicturePtr BottomRight();   // "BottomRight.png"
PicturePtr NoPosition();    // "NoPosition.png": corner picture, no corner chosen
// "Icon_128.png", masked once by Icon_128_mask when it is first loaded.
PicturePtr Icon_128();
PicturePtr Icon_128_mask(); // "Icon_128_mask.jpg"
PicturePtr BackgroundC();   // "BackgroundC.png": Quick shot window backdrop
PicturePtr Dropbox1();      // "Dropbox1.png": the import window's drop box
PicturePtr OpenPict1();     // "OpenPict1.png": an empty quick-picture slot

SoundPtr KeenBell13();      // "KeenBell13.wav": the completion sound

namespace BundleResources {
// Forgets every opened resource and the sound's one attempt, as at the
// start of a process. For tests only.
void ResetForTests();
}

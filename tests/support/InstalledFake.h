#pragma once

#include "framework/Seam.h"

// A fake that is the program's Interface for its own lifetime: it installs
// itself when made and puts the previous one back when it goes.
//
//   InstalledFake<Dialogs, RecordingDialogs> dialogs; // a RecordingDialogs
template <class Interface, class Fake>
class InstalledFake : public Fake {
public:
    InstalledFake() : m_installed(this) { }

private:
    ScopedFake<Interface> m_installed;
};

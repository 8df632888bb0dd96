#pragma once

#include <QString>

// The seam in front of the sound device. Tests install a fake that records
// the files played.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Starts playing the sound file at absolutePath and returns at once.
    // Without a sound device, or when the file cannot be played, nothing is
    // heard and nothing is reported.
    virtual void PlayFile(const QString& absolutePath) = 0;
};

#pragma once

#include <QString>
#include <memory>

class FolderItem;
class Sound;
using SoundPtr = std::shared_ptr<Sound>;

// A sound opened from a WAV file. Like every framework object it is
// reference-counted: "no sound" is an empty SoundPtr, and whoever stores a
// sound shares it.
class Sound {
public:
    // The file as a sound; no sound when it does not exist, cannot be read
    // or is not a WAV (RIFF/WAVE) file.
    static SoundPtr Open(const FolderItem& file);
    static SoundPtr OpenPath(const QString& absolutePath);

    // Plays the sound once, not waiting for it to end. Silent when the
    // system has no sound device; never an error.
    void Play() const;

    QString Path() const { return m_path; }

    explicit Sound(const QString& absolutePath) : m_path(absolutePath) { }

private:
    QString m_path;
};

/*
 * Tests that Sound::OpenPath accepts only readable files that begin as a WAVE does. It also tests
 * that playing a sound, revealing a file and showing a URL each hand their argument to the desktop
 * seams, which FakeDesktop replaces and records.
 */
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "desktop/FileManager.h"
#include "desktop/Sound.h"
#include "desktop/UrlOpener.h"
#include "support/FakeDesktop.h"
#include "support/TestFiles.h"

namespace {

TEST(Sound, OpensOnlyReadableWaveFiles)
{
    QTemporaryDir dir;
    const QByteArray wave = QByteArray("RIFF") + QByteArray(4, '\0') + "WAVEfmt " + QByteArray(20, '\0');
    WriteTestFile(dir.filePath("bell.wav"), wave);
    WriteTestFile(dir.filePath("text.wav"), "not a sound at all");
    // Four bytes hold "RIFF" but not the size and "WAVE" that must follow it.
    WriteTestFile(dir.filePath("short.wav"), "RIFF");

    EXPECT_NE(Sound::OpenPath(dir.filePath("bell.wav")), nullptr);
    EXPECT_EQ(Sound::OpenPath(dir.filePath("text.wav")), nullptr);
    EXPECT_EQ(Sound::OpenPath(dir.filePath("short.wav")), nullptr);
    EXPECT_EQ(Sound::OpenPath(dir.filePath("missing.wav")), nullptr);
    // A folder and an empty path are refused like missing files.
    EXPECT_EQ(Sound::OpenPath(dir.path()), nullptr);
    EXPECT_EQ(Sound::OpenPath(""), nullptr);
}

TEST(Sound, PlayHandsTheFileToThePlayer)
{
    QTemporaryDir dir;
    // Only the twelve bytes "RIFF", a size of zero and "WAVE" are needed; no "fmt " chunk is
    // required.
    WriteTestFile(dir.filePath("bell.wav"), QByteArray("RIFF") + QByteArray(4, '\0') + "WAVE");
    FakeDesktop desktop;
    SoundPtr sound = Sound::OpenPath(dir.filePath("bell.wav"));
    ASSERT_NE(sound, nullptr);
    sound->Play();
    // Playing twice hands the path over twice: a sound is not used up by playing it.
    sound->Play();
    EXPECT_EQ(desktop.sound.played, QStringList({ dir.filePath("bell.wav"), dir.filePath("bell.wav") }));
}

TEST(DesktopServices, RevealAndShowURLGoThroughTheirSeams)
{
    FakeDesktop desktop;
    // The quote, $() and & must reach the seams unchanged.
    Reveal("/home/u/it's here/$(x).png");
    ShowURL("https://example.org/help?a=1&b=2");
    EXPECT_EQ(desktop.fileManager.revealed, QStringList { "/home/u/it's here/$(x).png" });
    EXPECT_EQ(desktop.urls.opened, QStringList { "https://example.org/help?a=1&b=2" });
}

}

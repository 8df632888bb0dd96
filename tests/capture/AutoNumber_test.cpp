// The auto-number rule: the first free numbered name beside the chosen file,
// searched from 1 on every capture.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "capture/AutoNumber.h"
#include "support/TestFiles.h"

namespace {

// NumberedName pads n with leading zeros to at least three digits and joins base, "_", the digits,
// "." and the extension. For example, 42 gives "_042", and 1000 keeps all four digits. An empty
// extension still leaves the trailing dot.
TEST(NumberedNameTest, AtLeastThreeDigits)
{
    const struct {
        int n;
        const char* name;
    } cases[] = {
        { 1, "My picture_001.png" },
        { 7, "My picture_007.png" },
        { 42, "My picture_042.png" },
        { 100, "My picture_100.png" },
        { 1000, "My picture_1000.png" },
        { 1000000, "My picture_1000000.png" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumberedName("My picture", c.n, "png"), c.name) << c.n;
    EXPECT_EQ(NumberedName("shot", 1, ""), "shot_001.");
}

// The files named (plus numbered ones 1 to numbered of the base "s"
// ".png") are made in a new folder; the answer is the target's name there.
QString targetName(const QStringList& existing, int numbered, const QString& chosen, const QString& base,
                   bool autoNumber)
{
    // Every call gets its own new folder, deleted when dir goes out of scope, so no case sees
    // another's files.
    QTemporaryDir dir;
    EXPECT_TRUE(dir.isValid());
    for (const QString& name : existing)
        WriteTestFile(dir.filePath(name), "x");
    // With numbered 41 this writes s_001.png through s_041.png beside the chosen s.png.
    for (int n = 1; n <= numbered; ++n)
        WriteTestFile(dir.filePath(NumberedName("s", n, "png")), "x");
    const FolderItemPtr target = CaptureTarget(FolderItem::FromPath(dir.filePath(chosen)), base, autoNumber);
    return target ? target->AbsolutePath().mid(dir.path().size() + 1) : QStringLiteral("<none>");
}

TEST(AutoNumberTest, TheTargetByTable)
{
    const struct {
        const char* what;
        QStringList existing;
        int numbered;
        const char* chosen;
        const char* base;
        bool autoNumber;
        const char* target;
    } cases[] = {
        { "off, existing: overwritten", { "My picture.png" }, 0, "My picture.png", "My picture", false, "My picture.png" },
        { "on, missing: the plain name", {}, 0, "My picture.png", "My picture", true, "My picture.png" },
        { "on, existing: 001", { "My picture.png" }, 0, "My picture.png", "My picture", true, "My picture_001.png" },
        { "on, 001 taken: 002", { "My picture.png", "My picture_001.png" }, 0, "My picture.png", "My picture", true,
          "My picture_002.png" },
        { "on, 001 freed: 001 again", { "My picture.png", "My picture_002.png" }, 0, "My picture.png", "My picture",
          true, "My picture_001.png" },
        { "on, 001 to 041 taken: 042", { "s.png" }, 41, "s.png", "s", true, "s_042.png" },
        { "on, 001 to 099 taken: 100", { "s.png" }, 99, "s.png", "s", true, "s_100.png" },
        { "base before the first dot", { "a.b.png" }, 0, "a.b.png", "a", true, "a_001.png" },
        { "no extension", { "shot" }, 0, "shot", "shot", true, "shot_001." },
        { "a base that is no file name", { "x.png" }, 0, "x.png", "a/b", true, "<none>" },
    };
    // The cases show the search starts at 1 on every call. A gap such as a missing _001 is filled
    // before higher numbers, and the extension comes from the chosen file while the name comes
    // from the base given. Auto-numbering off keeps the chosen name even when that file exists.
    for (const auto& c : cases)
        EXPECT_EQ(targetName(c.existing, c.numbered, c.chosen, c.base, c.autoNumber), c.target) << c.what;
}

TEST(AutoNumberTest, NoChosenFileNoTarget)
{
    // Without a chosen file there is no target whether auto-numbering is on or off.
    EXPECT_EQ(CaptureTarget(nullptr, "s", true), nullptr);
    EXPECT_EQ(CaptureTarget(nullptr, "s", false), nullptr);
}

} // namespace

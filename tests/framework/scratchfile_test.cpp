// The program's temporary files: written new, read back, removed again, and
// only ever the file written.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "framework/ScratchFile.h"
#include "support/TestFiles.h"

namespace {

// Each test has its own temporary folder with one fixed name in it; Place gives that name as a
// folder item, whatever stands there.
class ScratchFileTest : public ::testing::Test {
protected:
    QString Path() const { return folder.filePath("Temp0.jpg"); }
    FolderItemPtr Place() const { return FolderItem::FromPath(Path()); }
    QTemporaryDir folder;
};

TEST_F(ScratchFileTest, WrittenReadBackAndRemoved)
{
    QByteArray back;
    {
        ScratchFile temp(Place());
        ASSERT_TRUE(temp.Write("thumbnail bytes")) << temp.ErrorMessage().toStdString();
        EXPECT_EQ(FileBytes(Path()), "thumbnail bytes");
        ASSERT_TRUE(temp.ReadBack(&back));
        EXPECT_EQ(back, "thumbnail bytes");
        temp.Delete();
        EXPECT_FALSE(QFileInfo::exists(Path()));
        // Once deleted, nothing is read back, even though the object still lives.
        EXPECT_FALSE(temp.ReadBack(&back));
    }
    {
        // Removed when the object goes, too; a leftover plain file replaced.
        WriteTestFile(Path(), "left over by a run that was killed");
        ScratchFile temp(Place());
        // A plain file left at the name is replaced by the new bytes.
        ASSERT_TRUE(temp.Write("new"));
        EXPECT_EQ(FileBytes(Path()), "new");
    }
    // The second object removed its file when it went out of scope, without a call to Delete.
    EXPECT_FALSE(QFileInfo::exists(Path()));
}

TEST_F(ScratchFileTest, WhatElseStandsThereIsNeverWrittenReadOrRemoved)
{
    const QString victim = folder.filePath("victim");
    WriteTestFile(victim, "keep");
    const QString pipe = folder.filePath("pipe");
    // A pipe at a link's end: opening it to write or read could wait for good.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    struct Case {
        const char* what;
        bool folder;
        QString linkTo;
        const char* reason;
    };
    // Every kind of link, a dangling one too, is refused with the same reason, and a folder with
    // its own; the message is the quoted path, a colon and that reason.
    const Case cases[] = {
        { "an empty folder", true, {}, "Is a directory" },
        { "a link to a file", false, victim, "File exists" },
        { "a link to a pipe", false, pipe, "File exists" },
        { "a dangling link", false, folder.filePath("nothing"), "File exists" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.folder)
            ASSERT_TRUE(QDir().mkdir(Path()));
        else
            ASSERT_TRUE(QFile::link(c.linkTo, Path()));
        {
            ScratchFile temp(Place());
            EXPECT_FALSE(temp.Write("bytes"));
            EXPECT_EQ(temp.ErrorMessage(), "\"" + Path() + "\": " + c.reason);
            QByteArray back;
            EXPECT_FALSE(temp.ReadBack(&back));
            // Delete after a refused Write must leave what stands at the name, checked just below.
            temp.Delete();
        }
        const QFileInfo still(Path());
        EXPECT_TRUE(c.folder ? still.isDir() : still.isSymLink());
        EXPECT_EQ(FileBytes(victim), "keep");
        // Taken away so that the next case finds the name free.
        c.folder ? QDir().rmdir(Path()) : QFile::remove(Path());
    }
}

TEST_F(ScratchFileTest, AFileThatTookTheWrittenOnesPlaceIsLeftAlone)
{
    ScratchFile temp(Place());
    ASSERT_TRUE(temp.Write("ours"));
    // Someone else's file renamed over ours.
    const QString theirs = folder.filePath("theirs");
    WriteTestFile(theirs, "theirs");
    // The rename puts a different file at the same name; ReadBack refuses it and Delete leaves it,
    // so the object keeps to the file it wrote and not to the name.
    ASSERT_EQ(::rename(QFile::encodeName(theirs).constData(), QFile::encodeName(Path()).constData()), 0);
    QByteArray back;
    EXPECT_FALSE(temp.ReadBack(&back));
    temp.Delete();
    EXPECT_EQ(FileBytes(Path()), "theirs");
}

} // namespace

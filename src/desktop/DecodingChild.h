#pragma once

#include <QSize>
#include <functional>

#include "desktop/ImageDecoder.h"
#include "framework/FolderItem.h"

// Reads a picture file of outside origin as ImageDecoder::Read does, but in
// a child process of its own, so that no file can hold the program up or
// take its memory, whatever its decoder does with it.
//
// The child is the bundle's tool "decodepicture" (beside the running
// program when that is one of the bundle's tools, else in the bundle's
// tools folder), started by posix_spawn: a fresh program, never a fork of
// this one with its threads, in a process group of its own, so that the
// signals meant for this process's group (a terminal's Ctrl+C, whether this
// process ignores it or quits by it) are this process's to act on. It is
// given the file's absolute path after "--", a descriptor for its answer,
// one of its private folder and nothing else of this process: every other
// descriptor closed, standard input empty, its standard output going to
// this one's standard error, an environment of its own (ImageMagick's
// policy path, libtiff's scan limit, the library and plug-in paths from
// this one's; a private temporary folder, which is removed when it ends,
// for ImageMagick's copies of a file). A private folder is in use while
// either process holds its descriptor; every read first removes the
// private folders nobody holds any more (a decoding whose program was
// killed leaves its own). Before it reads anything of the
// file it holds itself to its limits: its data memory (RLIMIT_DATA: the
// DecodeBudget's memory less what its code takes), its CPU time, no core
// file, no file it writes larger than a picture file may be; and it ends
// should this process end.
//
// The caller's thread waits meanwhile, its event loop too (a read is part
// of a synchronous step, such as an import); stop is what it answers to.
//
// Its answer (see DecodeAnswer) is read as it comes, checked against the
// size rule, and the child is killed (SIGKILL) when it has not answered
// within its time: the DecodeBudget's time for the size its header
// announces (for the smallest pictures until it announces one); for a
// whole picture (no atLeast) WholeReadTimeFactor times that. That time is
// the time the child has run (its busiest thread's time on a CPU), not the
// time on the clock, so that a busy machine, which keeps the child waiting
// for a CPU, does not refuse what an idle one reads. A child that has not
// answered after three times its time on the clock from the start of the
// read, less the time it waited for a CPU, is killed however little it
// has run (one held up without running). A child that is killed,
// crashes, runs out of memory or answers what no decoder gives has read
// no picture.
class DecodingChild {
public:
    // How the child's run ended.
    enum class Ending {
        Answered,   // it answered: the picture, or why it read none
        OutOfTime,  // killed at its deadline (the picture is TooLarge)
        Stopped,    // killed because stop said so (Stopped)
        Failed,     // it ended without a whole answer, or answered what
                    // no decoder gives (NotAPicture)
        NotStarted, // it could not be started (NotAPicture)
    };

    struct Run {
        ImageDecoder::Result result;
        Ending ending = Ending::NotStarted;
    };

    // As ImageDecoder::Read. stop is asked every few milliseconds while the
    // child decodes (on this thread, which waits meanwhile); once it answers
    // true the child is killed at once and the read is Stopped. A stop
    // that holds already keeps the child from starting.
    static ImageDecoder::Result Read(const FolderItem& file, const QSize& atLeast = QSize(),
                                     const std::function<bool()>& stop = {});
    // The same, with how the child's run went.
    static Run Decode(const FolderItem& file, const QSize& atLeast = QSize(),
                      const std::function<bool()>& stop = {});

    // The tool's name.
    static constexpr const char* ToolName = "decodepicture";
};

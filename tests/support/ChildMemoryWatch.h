#pragma once

#include <QtGlobal>
#include <atomic>
#include <thread>

// The peak resident memory of this process's picture-decoding children
// (the decoding tool's processes), watched from a thread of its own while
// the object lives: every couple of milliseconds, each running child's
// high-water mark, its own since it started its program. (What wait4 tells
// of a child's memory includes this process's, which the child shares
// until it starts its program.)
class ChildMemoryWatch {
public:
    ChildMemoryWatch();
    ~ChildMemoryWatch();
    ChildMemoryWatch(const ChildMemoryWatch&) = delete;
    ChildMemoryWatch& operator=(const ChildMemoryWatch&) = delete;

    // The largest seen so far, in bytes.
    qint64 PeakBytes() const { return m_peak; }

private:
    void watch();

    std::atomic<bool> m_stop { false };
    std::atomic<qint64> m_peak { 0 };
    std::thread m_thread;
};

#pragma once

#include <QtGlobal>

// What decoding one picture may take in its child process (DecodingChild):
// the memory the child may use and the time until its answer. The real
// budget is PictureLimits'; a test puts a smaller one in front of it
// (Seam<DecodeBudget>), so that it need not wait seconds for a refusal.
class DecodeBudget {
public:
    virtual ~DecodeBudget() = default;
    // The most memory the child may take in all (its code and its data;
    // see PictureLimits::DecodeMemory).
    virtual qint64 MemoryBytes() = 0;
    // The time the child may run (its busiest thread's time on a CPU)
    // until its answer, for a picture whose header announces that many
    // pixels (0 until one is announced).
    virtual qint64 AnswerMs(qint64 pixels) = 0;
};

// The budget in force.
DecodeBudget& CurrentDecodeBudget();

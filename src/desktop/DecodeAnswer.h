#pragma once

#include <QImage>
#include <QSize>
#include <QtGlobal>

#include "desktop/ImageDecoder.h"

// What a decoding child (see DecodingChild) hands its parent through a
// pipe: first, once its header is read, the size the picture announces;
// then the answer, ImageDecoder::Read's result: the status, the picture's
// own size and the decoded (reduced) picture's pixels, row by row. Nothing
// else ever comes through the pipe.
//
// The parent takes nothing on trust: a picture beyond PictureLimits, a
// status or a pixel format no decoder gives, bytes missing or to spare,
// make the whole answer invalid, and no more memory is ever taken than a
// picture within the limits needs.
namespace DecodeAnswer {

// The child's side. False when the pipe could not take it all.
bool WriteAnnouncement(int fd, const QSize& size);
bool WriteResult(int fd, const ImageDecoder::Result& result);

// The parent's side: takes the bytes as they come.
class Reader {
public:
    enum class State { Reading, Complete, Invalid };

    // The next bytes from the pipe.
    State Take(const char* bytes, qint64 length);
    // The pipe has ended: Complete when the whole answer came.
    State End();
    State Current() const { return m_state; }

    // The pixels the picture announced (the product of its sides, however
    // large); -1 until it announces a size, 0 when it announced none.
    qint64 AnnouncedPixels() const { return m_announced; }
    // The answer, once Complete.
    const ImageDecoder::Result& Result() const { return m_result; }

private:
    enum class Part { Tag, Announcement, Answer, Rows, Done };

    State invalid();
    bool takeHead(const char* head);

    State m_state = State::Reading;
    Part m_part = Part::Tag;
    QByteArray m_head;      // the part of a record read so far
    qint64 m_announced = -1;
    ImageDecoder::Result m_result;
    int m_row = 0;          // the row being read
    qint64 m_inRow = 0;     // its bytes read so far
    qint64 m_rowBytes = 0;  // the bytes of each row in the pipe
};

}

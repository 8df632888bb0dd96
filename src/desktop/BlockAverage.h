#pragma once

#include <QImage>
#include <QtGlobal>
#include <algorithm>
#include <vector>

// A reduced picture made while a larger one is decoded row by row, top to
// bottom: every block of factor x factor pixels of the larger one (fewer at
// its right and bottom edges) is averaged into one pixel, so that every
// pixel counts and only the small picture is ever held.
class BlockAverage {
public:
    // The factor that reduces a picture of width x height to no less than
    // atLeast in either direction (1 when atLeast is not valid).
    static qint64 FactorFor(qint64 width, qint64 height, const QSize& atLeast)
    {
        if (!atLeast.isValid() || atLeast.width() <= 0 || atLeast.height() <= 0)
            return 1;
        return std::max<qint64>(1, std::min(width / atLeast.width(), height / atLeast.height()));
    }

    BlockAverage(qint64 width, qint64 height, qint64 factor, bool alpha)
        : m_width(width), m_height(height), m_factor(std::max<qint64>(factor, 1)),
          m_image(int((width + m_factor - 1) / m_factor), int((height + m_factor - 1) / m_factor),
                  alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32),
          m_sums(size_t(std::max(m_image.width(), 0)) * 4), m_counts(size_t(std::max(m_image.width(), 0)))
    {
        // Each column's pixel of the reduced picture, looked up rather than
        // divided for every pixel.
        if (m_image.isNull())
            return;
        if (m_factor == 1) {
            m_line = reinterpret_cast<QRgb*>(m_image.scanLine(0));
            return;
        }
        m_columns.resize(size_t(width));
        for (qint64 x = 0; x < width; ++x)
            m_columns[size_t(x)] = quint32(x / m_factor);
    }

    bool valid() const { return !m_image.isNull(); }
    qint64 factor() const { return m_factor; }

    // One pixel of the current row, at column x.
    void add(qint64 x, int r, int g, int b, int a)
    {
        if (m_factor == 1) { // the picture itself: nothing to average
            if (m_line)
                m_line[x] = qRgba(r, g, b, a);
            return;
        }
        const size_t o = m_columns[size_t(x)];
        m_sums[4 * o] += quint64(r);
        m_sums[4 * o + 1] += quint64(g);
        m_sums[4 * o + 2] += quint64(b);
        m_sums[4 * o + 3] += quint64(a);
        ++m_counts[o];
    }
    // A whole row, as one byte a channel and pixel (alpha none: opaque),
    // and its end.
    void addRow(const uchar* r, const uchar* g, const uchar* b, const uchar* a)
    {
        const qint64 width = m_width;
        if (m_factor == 1 && m_line) {
            QRgb* const line = m_line;
            for (qint64 x = 0; x < width; ++x)
                line[x] = qRgba(r[x], g[x], b[x], a ? a[x] : 255);
        } else if (m_factor > 1) {
            const quint32* const columns = m_columns.data();
            quint64* const sums = m_sums.data();
            quint64* const counts = m_counts.data();
            for (qint64 x = 0; x < width; ++x) {
                quint64* const sum = sums + 4 * columns[x];
                sum[0] += r[x];
                sum[1] += g[x];
                sum[2] += b[x];
                sum[3] += a ? a[x] : 255;
                ++counts[columns[x]];
            }
        }
        endRow();
    }
    // The current row is complete; false when there are no rows left.
    bool endRow()
    {
        if (m_row >= m_height)
            return false;
        ++m_row;
        if (m_factor == 1) {
            m_line = m_row < m_height ? reinterpret_cast<QRgb*>(m_image.scanLine(int(m_row))) : nullptr;
        } else if (m_row % m_factor == 0 || m_row == m_height) {
            flush();
        }
        return true;
    }
    qint64 rowsDone() const { return m_row; }

    // The reduced picture, once every row has been added.
    QImage image() const { return m_row == m_height ? m_image : QImage(); }

private:
    void flush()
    {
        QRgb* line = reinterpret_cast<QRgb*>(m_image.scanLine(int((m_row - 1) / m_factor)));
        for (size_t o = 0; o < m_counts.size(); ++o) {
            const quint64 n = std::max<quint64>(m_counts[o], 1);
            line[o] = qRgba(int(m_sums[4 * o] / n), int(m_sums[4 * o + 1] / n), int(m_sums[4 * o + 2] / n),
                            int(m_sums[4 * o + 3] / n));
            m_sums[4 * o] = m_sums[4 * o + 1] = m_sums[4 * o + 2] = m_sums[4 * o + 3] = 0;
            m_counts[o] = 0;
        }
    }

    qint64 m_width, m_height, m_factor;
    QImage m_image;
    std::vector<quint64> m_sums;
    std::vector<quint64> m_counts;
    std::vector<quint32> m_columns; // factor > 1
    QRgb* m_line = nullptr;         // factor 1: the current row, if any
    qint64 m_row = 0;
};

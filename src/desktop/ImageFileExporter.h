/*
 * Declares a GraphicsExporter that encodes pictures with ImageEncoder. Its setters store the file
 * type, creator and quality, which the saving methods read at each call, and LastError reports the
 * most recent save's failure.
 */
#pragma once

#include "desktop/GraphicsExporter.h"

// The real exporter, usable directly where no seam is wanted.
class ImageFileExporter : public GraphicsExporter {
public:
    // True for the six file types above.
    static bool Supports(const QByteArray& fileType);

    explicit ImageFileExporter(const QByteArray& fileType);

    void SetCompressionQuality(int quality) override;
    void SetOutputFileType(const QByteArray& fileType) override;
    void SetOutputFileCreator(const QByteArray& creator) override;
    bool SaveToFile(const QImage& picture, const QString& path) override;
    bool TakesAsItIs(const QByteArray& file) const override;
    bool SaveAsItIs(const QByteArray& file, const QString& path) override;
    QString LastError() const override { return m_lastError; }

    QByteArray OutputFileType() const { return m_fileType; }
    QByteArray OutputFileCreator() const { return m_creator; }
    // -1 while unset.
    int CompressionQuality() const { return m_quality; }

private:
    // Read again at every save and by TakesAsItIs, so changing it changes the format of the next
    // write.
    QByteArray m_fileType;
    QByteArray m_creator;
    // A negative value leaves the JPEG quality to the encoder's defaults; 1024 or more asks for
    // the best JPEG.
    int m_quality = -1;
    // Cleared at the start of each save, so it holds only the latest failure.
    QString m_lastError;
};

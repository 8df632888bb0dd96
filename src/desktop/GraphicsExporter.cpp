/*
 * Hands out an exporter for a file type through the GraphicsExporterProvider seam, so tests can
 * install their own provider; the real provider makes an ImageFileExporter only for types that
 * class supports, else none.
 */
#include "desktop/GraphicsExporter.h"

#include "desktop/ImageFileExporter.h"
#include "framework/Seam.h"

namespace {

class RealGraphicsExporterProvider : public GraphicsExporterProvider {
public:
    std::unique_ptr<GraphicsExporter> ForFileType(const QByteArray& fileType) override
    {
        if (!ImageFileExporter::Supports(fileType))
            return nullptr;
        return std::make_unique<ImageFileExporter>(fileType);
    }
};

} // namespace

template <>
GraphicsExporterProvider& Seam<GraphicsExporterProvider>::real()
{
    // A function-local static, so one provider is made on first use and serves every later call.
    static RealGraphicsExporterProvider provider;
    return provider;
}

std::unique_ptr<GraphicsExporter> GraphicsExporter::ForFileType(const QByteArray& fileType)
{
    return Seam<GraphicsExporterProvider>::get().ForFileType(fileType);
}

/*
 * Holds eleven global FileType objects, which Initialize fills from a fixed table of name,
 * extensions, Mac type and Mac creator. A function-local static resets them at process end. All
 * returns the same names from a literal rather than from the globals, so it must be edited
 * together with the table.
 */
#include "core/FileTypes.h"

namespace FileTypes {

std::unique_ptr<FileType> pImageXBmp;
std::unique_ptr<FileType> pImageGif;
std::unique_ptr<FileType> pImageJpeg;
std::unique_ptr<FileType> pImageJp2;
std::unique_ptr<FileType> pImageExr;
std::unique_ptr<FileType> pApplicationPdf;
std::unique_ptr<FileType> pImagePsd;
std::unique_ptr<FileType> pImageTiff;
std::unique_ptr<FileType> pImagePng;
std::unique_ptr<FileType> pImageXSgi;
std::unique_ptr<FileType> pImageXTarga;

namespace {

// Assigning a fresh FileType destroys whatever the global held before, so a second Initialize
// replaces all eleven objects. Extensions are one string with ";" between entries, such as
// ".bmp;.dib".
void make(std::unique_ptr<FileType>& global, const char* name, const char* extensions,
          const char* macType, const char* macCreator)
{
    global = std::make_unique<FileType>();
    global->Name = QString::fromLatin1(name);
    global->Extensions = QString::fromLatin1(extensions);
    global->MacType = QString::fromLatin1(macType);
    global->MacCreator = QString::fromLatin1(macCreator);
}

// Releases the eleven types at process end, in creation order, while the
// framework's list of types (made when the first type was) still exists.
struct ReleaseAtExit {
    ~ReleaseAtExit()
    {
        // The objects are reset in the same order they were made.
        for (auto* global : { &pImageXBmp, &pImageGif, &pImageJpeg, &pImageJp2, &pImageExr, &pApplicationPdf,
                              &pImagePsd, &pImageTiff, &pImagePng, &pImageXSgi, &pImageXTarga })
            global->reset();
    }
};

}

void Initialize()
{
    make(pImageXBmp, "image/x-bmp", ".bmp;.dib", "BMPf", "ogle");
    make(pImageGif, "image/gif", ".gif", "GIFf", "prvw");
    make(pImageJpeg, "image/jpeg", ".jpg;.jfif;.jpe;.jpeg", "JPEG", "prvw");
    make(pImageJp2, "image/jp2", ".jp2", "jp2 ", "ogle");
    make(pImageExr, "image/exr", ".exr", "exr", "ogle");
    make(pApplicationPdf, "application/pdf", ".pdf", "PDF ", "ogle");
    make(pImagePsd, "image/psd", ".psd", "PSD", "ogle");
    make(pImageTiff, "image/tiff", ".tif;.jfx;.tiff", "TIFF", "????");
    make(pImagePng, "image/png", ".png", "PNGf", "ogle");
    make(pImageXSgi, "image/x-sgi", ".sgi;.rgb", ".SGI", "ogle");
    make(pImageXTarga, "image/x-targa", ".tga;.targa", "TPIC", "ogle");
    // The releaser is constructed after the first make call, so at exit it is destroyed before any
    // static object whose construction finished earlier. Later calls to Initialize do not
    // construct it again.
    static ReleaseAtExit releaser;
}

QString All()
{
    // The names must stay in the order of the make calls in Initialize; each is followed by ";",
    // including the last.
    return QStringLiteral("image/x-bmp;image/gif;image/jpeg;image/jp2;image/exr;application/pdf;"
                          "image/psd;image/tiff;image/png;image/x-sgi;image/x-targa;");
}

}

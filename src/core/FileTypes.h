#pragma once

#include <QString>
#include <memory>

#include "framework/FileType.h"

// The eleven image file types the program knows. Initialize creates them
// once at start-up, before the application object; they live until the
// process ends. Dialogs and drop boxes name them by their names only.
namespace FileTypes {

extern std::unique_ptr<FileType> pImageXBmp;
extern std::unique_ptr<FileType> pImageGif;
extern std::unique_ptr<FileType> pImageJpeg;
extern std::unique_ptr<FileType> pImageJp2;
extern std::unique_ptr<FileType> pImageExr;
extern std::unique_ptr<FileType> pApplicationPdf;
extern std::unique_ptr<FileType> pImagePsd;
extern std::unique_ptr<FileType> pImageTiff;
extern std::unique_ptr<FileType> pImagePng;
extern std::unique_ptr<FileType> pImageXSgi;
extern std::unique_ptr<FileType> pImageXTarga;

// Creates the eleven types, in table order, each replacing what its global
// held.
void Initialize();

// The eleven names in creation order, each followed by ";".
QString All();

}

/*
 * Checks the file type registry after Initialize: eleven types with their names, extension lists,
 * and Mac type and creator codes, and lookup of each type by name. It also checks the joined list
 * of all names and the extensions that a filter built from that list offers.
 */
#include <gtest/gtest.h>

#include "core/FileTypes.h"

namespace {

TEST(FileTypes, ElevenTypesWithTheirExactFields)
{
    FileTypes::Initialize();
    const struct {
        // Holds a reference to the unique_ptr itself, so each row reads what Initialize stored
        // there.
        const std::unique_ptr<FileType>& type;
        const char* name;
        const char* extensions;
        const char* macType;
        const char* macCreator;
    } rows[] = {
        { FileTypes::pImageXBmp, "image/x-bmp", ".bmp;.dib", "BMPf", "ogle" },
        { FileTypes::pImageGif, "image/gif", ".gif", "GIFf", "prvw" },
        { FileTypes::pImageJpeg, "image/jpeg", ".jpg;.jfif;.jpe;.jpeg", "JPEG", "prvw" },
        { FileTypes::pImageJp2, "image/jp2", ".jp2", "jp2 ", "ogle" },
        { FileTypes::pImageExr, "image/exr", ".exr", "exr", "ogle" },
        { FileTypes::pApplicationPdf, "application/pdf", ".pdf", "PDF ", "ogle" },
        { FileTypes::pImagePsd, "image/psd", ".psd", "PSD", "ogle" },
        { FileTypes::pImageTiff, "image/tiff", ".tif;.jfx;.tiff", "TIFF", "????" },
        { FileTypes::pImagePng, "image/png", ".png", "PNGf", "ogle" },
        { FileTypes::pImageXSgi, "image/x-sgi", ".sgi;.rgb", ".SGI", "ogle" },
        { FileTypes::pImageXTarga, "image/x-targa", ".tga;.targa", "TPIC", "ogle" },
    };
    for (const auto& row : rows) {
        ASSERT_NE(row.type, nullptr) << row.name;
        EXPECT_EQ(row.type->Name, row.name);
        EXPECT_EQ(row.type->Extensions, row.extensions);
        EXPECT_EQ(row.type->MacType, row.macType) << row.name;
        EXPECT_EQ(row.type->MacCreator, row.macCreator);
        // Find by name must return the registered object itself, compared by address.
        EXPECT_EQ(FileType::Find(row.name), row.type.get());
    }
    // Codes keep their exact lengths without padding: "exr" stays three characters while "jp2 "
    // keeps its trailing space.
    EXPECT_EQ(FileTypes::pImageExr->MacType.size(), 3);
    EXPECT_EQ(FileTypes::pImageJp2->MacType.size(), 4);
}

TEST(FileTypes, AllNamesEveryTypeInOrder)
{
    FileTypes::Initialize();
    const QString all = FileTypes::All();
    EXPECT_EQ(all, "image/x-bmp;image/gif;image/jpeg;image/jp2;image/exr;application/pdf;"
                   "image/psd;image/tiff;image/png;image/x-sgi;image/x-targa;");
    // Each name is followed by ";", the last one included, and repeated calls give the same text.
    EXPECT_EQ(all.size(), 126);
    EXPECT_EQ(FileTypes::All(), all);
    // A filter of All offers exactly the union of the extensions.
    EXPECT_EQ(FileType::ExtensionsOf(all),
              QStringList({ "bmp", "dib", "gif", "jpg", "jfif", "jpe", "jpeg", "jp2", "exr", "pdf", "psd",
                            "tif", "jfx", "tiff", "png", "sgi", "rgb", "tga", "targa" }));
}

}

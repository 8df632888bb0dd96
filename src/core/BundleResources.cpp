#include "core/BundleResources.h"

#include "framework/Bundle.h"
#include "framework/FolderItem.h"
#include "framework/Graphics.h"

namespace {

struct Cache {
    PicturePtr background2, button1a, button1b, button2a, button2b, button3a, button3b;
    PicturePtr topLeft, topRight, bottomLeft, bottomRight, noPosition;
    PicturePtr icon128, icon128Mask, backgroundC, dropbox1, openPict1;
    SoundPtr permaSound;
    bool loaded = false;
};

Cache& cache()
{
    static Cache resources;
    return resources;
}

// The Resources folder, found afresh at every attempt: the executable's
// folder's parent, child "Resources" (the framework's bundle location, which
// tests can point elsewhere).
FolderItemPtr resourcesFolder()
{
    return BundleResourcesFolder();
}

// Fills an empty slot from the file; an empty slot is tried again next time.
PicturePtr load(PicturePtr& pic, const QString& fileName)
{
    if (pic)
        return pic;
    const FolderItemPtr folder = resourcesFolder();
    if (!folder)
        return nullptr;
    const FolderItemPtr file = folder->Child(fileName);
    pic = file ? Picture::Open(*file) : nullptr;
    return pic;
}

}

PicturePtr Background2() { return load(cache().background2, QStringLiteral("Background2.png")); }
PicturePtr Button1a() { return load(cache().button1a, QStringLiteral("Button1a.png")); }
PicturePtr Button1b() { return load(cache().button1b, QStringLiteral("Button1b.png")); }
PicturePtr Button2a() { return load(cache().button2a, QStringLiteral("Button2a.png")); }
PicturePtr Button2b() { return load(cache().button2b, QStringLiteral("Button2b.png")); }
PicturePtr Button3a() { return load(cache().button3a, QStringLiteral("Button3a.png")); }
PicturePtr Button3b() { return load(cache().button3b, QStringLiteral("Button3b.png")); }
PicturePtr TopLeft() { return load(cache().topLeft, QStringLiteral("TopLeft.png")); }
PicturePtr TopRight() { return load(cache().topRight, QStringLiteral("TopRight.png")); }
PicturePtr BottomLeft() { return load(cache().bottomLeft, QStringLiteral("BottomLeft.png")); }
PicturePtr BottomRight() { return load(cache().bottomRight, QStringLiteral("BottomRight.png")); }
PicturePtr NoPosition() { return load(cache().noPosition, QStringLiteral("NoPosition.png")); }
PicturePtr Icon_128_mask() { return load(cache().icon128Mask, QStringLiteral("Icon_128_mask.jpg")); }
PicturePtr BackgroundC() { return load(cache().backgroundC, QStringLiteral("BackgroundC.png")); }
PicturePtr Dropbox1() { return load(cache().dropbox1, QStringLiteral("Dropbox1.png")); }
PicturePtr OpenPict1() { return load(cache().openPict1, QStringLiteral("OpenPict1.png")); }

PicturePtr Icon_128()
{
    PicturePtr& pic = cache().icon128;
    if (pic)
        return pic;
    if (!load(pic, QStringLiteral("Icon_128.png")))
        return nullptr;
    // Just loaded (once per process): draw the mask picture into the
    // icon's mask. Without a mask picture the icon keeps the plain mask it
    // was given, fully opaque.
    Picture* mask = pic->Mask(true);
    Graphics& graphics = mask->GetGraphics();
    if (const PicturePtr maskPicture = Icon_128_mask())
        graphics.DrawPicture(*maskPicture, 0, 0);
    return pic;
}

SoundPtr KeenBell13()
{
    Cache& resources = cache();
    if (!resources.loaded) {
        resources.loaded = true;
        if (const FolderItemPtr folder = resourcesFolder()) {
            if (const FolderItemPtr file = folder->Child(QStringLiteral("KeenBell13.wav")))
                resources.permaSound = Sound::Open(*file);
        }
    }
    return resources.permaSound;
}

namespace BundleResources {
void ResetForTests()
{
    cache() = Cache();
}
}

#include "desktop/Sound.h"

#include <QFile>
#include <QFileInfo>
#include <canberra.h>
#include <dlfcn.h>

#include "desktop/SoundPlayer.h"
#include "framework/FolderItem.h"
#include "framework/Seam.h"

namespace {

// libcanberra's functions, loaded with the library when the first sound
// plays: most runs play none, and the library with its decoders would
// otherwise be loaded, and held in memory, at every start.
struct Canberra {
    int (*create)(ca_context**) = nullptr;
    int (*destroy)(ca_context*) = nullptr;
    int (*changeProps)(ca_context*, ...) = nullptr;
    int (*play)(ca_context*, uint32_t, ...) = nullptr;

    bool Load()
    {
        void* library = dlopen("libcanberra.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return false;
        create = reinterpret_cast<decltype(create)>(dlsym(library, "ca_context_create"));
        destroy = reinterpret_cast<decltype(destroy)>(dlsym(library, "ca_context_destroy"));
        changeProps = reinterpret_cast<decltype(changeProps)>(dlsym(library, "ca_context_change_props"));
        play = reinterpret_cast<decltype(play)>(dlsym(library, "ca_context_play"));
        return create && destroy && changeProps && play;
    }
};

// Plays through libcanberra. The context is made on first use and kept, as
// playing goes on after ca_context_play returns.
class CanberraSoundPlayer : public SoundPlayer {
public:
    ~CanberraSoundPlayer() override
    {
        if (m_context)
            m_canberra.destroy(m_context);
    }

    void PlayFile(const QString& absolutePath) override
    {
        if (!m_context && !m_failed) {
            if (!m_canberra.Load() || m_canberra.create(&m_context) != CA_SUCCESS) {
                m_context = nullptr;
                m_failed = true;
            } else {
                m_canberra.changeProps(m_context, CA_PROP_APPLICATION_NAME, "Quorvane", nullptr);
            }
        }
        if (!m_context)
            return;
        const QByteArray path = QFile::encodeName(absolutePath);
        // No device, no server, a busy device: the result does not matter,
        // the user simply hears nothing.
        m_canberra.play(m_context, 0, CA_PROP_MEDIA_FILENAME, path.constData(), nullptr);
    }

private:
    Canberra m_canberra;
    ca_context* m_context = nullptr;
    bool m_failed = false;
};

bool isWaveFile(const QString& path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(12);
    return head.size() == 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WAVE";
}

}

template <>
SoundPlayer& Seam<SoundPlayer>::real()
{
    static CanberraSoundPlayer player;
    return player;
}

SoundPtr Sound::Open(const FolderItem& file)
{
    return OpenPath(file.AbsolutePath());
}

SoundPtr Sound::OpenPath(const QString& absolutePath)
{
    if (absolutePath.isEmpty() || !isWaveFile(absolutePath))
        return nullptr;
    return std::make_shared<Sound>(absolutePath);
}

void Sound::Play() const
{
    Seam<SoundPlayer>::get().PlayFile(m_path);
}

#include "desktop/Sound.h"

#include <QFile>
#include <QFileInfo>
#include <canberra.h>

#include "desktop/SoundPlayer.h"
#include "framework/FolderItem.h"
#include "framework/Seam.h"

namespace {

// Plays through libcanberra. The context is made on first use and kept, as
// playing goes on after ca_context_play returns.
class CanberraSoundPlayer : public SoundPlayer {
public:
    ~CanberraSoundPlayer() override
    {
        if (m_context)
            ca_context_destroy(m_context);
    }

    void PlayFile(const QString& absolutePath) override
    {
        if (!m_context && !m_failed) {
            if (ca_context_create(&m_context) != CA_SUCCESS) {
                m_context = nullptr;
                m_failed = true;
            } else {
                ca_context_change_props(m_context, CA_PROP_APPLICATION_NAME, "Quorvane", nullptr);
            }
        }
        if (!m_context)
            return;
        const QByteArray path = QFile::encodeName(absolutePath);
        // No device, no server, a busy device: the result does not matter,
        // the user simply hears nothing.
        ca_context_play(m_context, 0, CA_PROP_MEDIA_FILENAME, path.constData(), nullptr);
    }

private:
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

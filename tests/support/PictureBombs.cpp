/*
 * Builds decompression-bomb inputs by encoding a small red picture with the program's encoder and
 * then rewriting the size its header claims. Also writes a temporary ImageMagick policy.xml from
 * name/value resource limits and points MAGICK_CONFIGURE_PATH at its folder.
 */
#include "support/PictureBombs.h"

#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

#include "desktop/MagickPolicyPath.h"
#include "support/ClaimedSize.h"
#include "support/TestEnvironment.h"

QByteArray WithClaimedSize(QByteArray bytes, ImageEncoder::Format format, quint32 width, quint32 height)
{
    // Kept so that a failed rewrite returns the caller's input untouched, whatever
    // RewriteClaimedSize left in bytes.
    const QByteArray original = bytes;
    if (!RewriteClaimedSize(bytes, format, width, height)) {
        ADD_FAILURE() << "no size fields found for format " << int(format);
        return original;
    }
    return bytes;
}

QByteArray ClaimingSize(ImageEncoder::Format format, quint32 width, quint32 height)
{
    // The real pixels stay few, so a large claimed size costs a reader that trusts the header far
    // more than the file's bytes suggest.
    QImage small(64, 40, QImage::Format_RGB32);
    small.fill(Qt::red);
    QByteArray bytes;
    QString error;
    EXPECT_TRUE(ImageEncoder::Encode(small, format, {}, &bytes, &error)) << error.toStdString();
    return WithClaimedSize(bytes, format, width, height);
}

MagickPolicy::MagickPolicy(std::initializer_list<std::pair<const char*, const char*>> resources, Place place)
{
    QByteArray text = "<policymap>\n";
    for (const auto& [name, value] : resources)
        text += QByteArray("  <policy domain=\"resource\" name=\"") + name + "\" value=\"" + value + "\"/>\n";
    text += "</policymap>\n";
    QFile policy(m_folder.filePath(QStringLiteral("policy.xml")));
    EXPECT_TRUE(policy.open(QIODevice::WriteOnly) && policy.write(text) == text.size());
    policy.close();
    // Set only after the file is written and closed, so ImageMagick finds a complete policy.xml in
    // the folder.
    qputenv("MAGICK_CONFIGURE_PATH", QFile::encodeName(m_folder.path()));
    // With AfterTheProgramsPolicy, the program's bundled policy folder is put first on the path,
    // so the test's limits are read after it; with Alone, the test's folder is the only entry.
    if (place == Place::AfterTheProgramsPolicy)
        MagickPolicyPath::PutFirst(MagickPolicyPath::InResources(TestEnvironment::bundleDir() + "/Resources"));
}

MagickPolicy MagickPolicy::Permissive()
{
    return MagickPolicy({ { "memory", "64GiB" }, { "map", "64GiB" }, { "disk", "64GiB" }, { "area", "64GP" },
                          { "width", "10MP" }, { "height", "10MP" } });
}

MagickPolicy MagickPolicy::Strict()
{
    return MagickPolicy({ { "memory", "8MiB" }, { "map", "8MiB" }, { "disk", "8MiB" }, { "area", "1MP" },
                          { "width", "1000" }, { "height", "1000" } });
}

// defaults: reads and writes one value of a preferences domain.
//
//   defaults read DOMAIN KEY
//   defaults write DOMAIN KEY VALUE
//
// Exit status: 0 done; 1 the key is missing (read) or the file could not be
// read or written (also a file that declares entities); 2 wrong usage
// (nothing is read or written).

#include <QByteArray>
#include <QFile>
#include <cstdio>

#include "DomainLock.h"
#include "PlistFile.h"
#include "PreferencesDomain.h"

namespace {

const char* const kUsage =
    "usage: defaults read DOMAIN KEY\n"
    "       defaults write DOMAIN KEY VALUE\n";

const char* const kHelp =
    "\n"
    "read prints the value of KEY and a line end. A missing key prints nothing\n"
    "and one line on standard error, with exit status 1.\n"
    "write stores VALUE exactly as given (blanks, quotes, line ends, a leading\n"
    "dash), keeps the domain's other keys and replaces the file in one step.\n"
    "A missing value or extra words are a usage error (exit status 2) and leave\n"
    "the file as it was.\n"
    "\n"
    "DOMAIN names a file of the Preferences folder ($XDG_CONFIG_HOME when it is\n"
    "an absolute path, else $HOME/.config):\n"
    "  a DOMAIN holding \"/\" is the path of the domain's file;\n"
    "  any other DOMAIN is a name, whose file is <Preferences folder>/DOMAIN;\n"
    "  in both forms \".plist\" is added unless DOMAIN already ends with it.\n"
    "So \"defaults write com.example.tool key v\" and\n"
    "\"defaults read ~/.config/com.example.tool key\" reach the same file\n"
    "(~/.config/com.example.tool.plist, an XML property list).\n";

// One line for standard error: line ends inside a name shown as \n.
QByteArray oneLine(const QByteArray& text)
{
    QByteArray out = text;
    out.replace('\n', "\\n");
    out.replace('\r', "\\r");
    return out;
}

int usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

int fail(const QString& message)
{
    std::fprintf(stderr, "defaults: %s\n", oneLine(message.toUtf8()).constData());
    return 1;
}

}

int main(int argc, char** argv)
{
    if (argc == 2 && (qstrcmp(argv[1], "--help") == 0 || qstrcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (argc < 2)
        return usage();
    const QByteArray verb = argv[1];
    const bool isRead = verb == "read" && argc == 4;
    const bool isWrite = verb == "write" && argc == 5;
    if (!isRead && !isWrite)
        return usage();

    const QByteArray domain = argv[2];
    const QByteArray key = argv[3];
    QString error;
    const QString path = PreferencesDomain::FileForDomain(QFile::decodeName(domain), &error);
    if (path.isEmpty()) {
        std::fprintf(stderr, "defaults: %s\n", oneLine(error.toUtf8()).constData());
        return usage();
    }

    // A writer holds the domain's lock from reading the file to replacing
    // it, so that writers running at once each keep their key.
    DomainLock lock;
    if (isWrite && !lock.Lock(path, &error))
        return fail(error);

    PlistFile file;
    if (!file.Load(path, &error))
        return fail(error);

    if (isRead) {
        const std::optional<QByteArray> value = file.Value(key);
        if (!value) {
            std::fprintf(stderr, "The domain/default pair of (%s, %s) does not exist\n",
                         oneLine(domain).constData(), oneLine(key).constData());
            return 1;
        }
        std::fwrite(value->constData(), 1, size_t(value->size()), stdout);
        std::fputc('\n', stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }

    if (!file.SetValue(key, argv[4]))
        return fail(QStringLiteral("the key cannot be stored: it must be text without control characters"));
    if (!file.Save(path, &error))
        return fail(error);
    return 0;
}

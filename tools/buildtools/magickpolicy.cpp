// magickpolicy OUT.xml
//
// Writes the program's own ImageMagick policy file, its resource limits
// taken from the program's sources (desktop/MagickPolicyPath.h).
#include <QFile>
#include <cstdio>

#include "desktop/MagickPolicyPath.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: magickpolicy OUT.xml\n");
        return 2;
    }
    const QByteArray text = MagickPolicyPath::PolicyText();
    QFile out(QFile::decodeName(argv[1]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text) != text.size() || !out.flush()) {
        std::fprintf(stderr, "magickpolicy: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

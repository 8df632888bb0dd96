/*
 * Turns the screencapture command line into a CaptureOptions: each option word is read letter by
 * letter, so grouped flags set several fields, and -T or -t takes the rest of its word or else the
 * next argument. Scanning stops at "--" or the first operand. Afterwards -i without -W is refused
 * and exactly one file must remain, whose name is taken from the raw argv bytes.
 */
#include "CaptureOptions.h"

#include <QStringList>
#include <climits>

namespace {

// Whole seconds: decimal digits only, leading zeros allowed.
bool parseSeconds(const QString& text, int* seconds)
{
    if (text.isEmpty())
        return false;
    long long value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        value = value * 10 + (c.unicode() - '0');
        // Checked after every digit, with value held in a long long so the multiply cannot
        // overflow first: "2147483648" is refused at its last digit.
        if (value > INT_MAX)
            return false;
    }
    *seconds = int(value);
    return true;
}

} // namespace

QString CaptureOptions::Usage()
{
    return QStringLiteral("usage: screencapture [-i -W] [-o] [-C] [-T<seconds>] [-t<type>] file");
}

bool CaptureOptions::Parse(int argc, char** argv, CaptureOptions* options, QString* error)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    int i = 0;
    for (; i < args.size(); ++i) {
        const QString arg = args[i];
        if (arg == QLatin1String("--")) {
            ++i;
            break;
        }
        // A lone "-" is shorter than two characters, so it is taken as the file name rather than
        // an option.
        if (arg.size() < 2 || arg[0] != QLatin1Char('-'))
            break; // the first operand ends the options
        for (int j = 1; j < arg.size(); ++j) {
            const QChar option = arg[j];
            switch (option.unicode()) {
            // Inside the switch, continue goes on to the next letter of the same word.
            case 'i': options->interactive = true; continue;
            case 'W': options->windowMode = true; continue;
            case 'o': options->noShadow = true; continue;
            case 'C': options->showCursor = true; continue;
            case 'x': continue; // no sounds to silence
            case 'T':
            case 't': {
                QString value = arg.mid(j + 1);
                if (value.isEmpty()) {
                    if (i + 1 >= args.size()) {
                        *error = QStringLiteral("option -%1 needs a value").arg(option);
                        return false;
                    }
                    // For "-T 5" the value is the next word, and i moves past it so the outer loop
                    // does not read it as an option.
                    value = args[++i];
                }
                if (option == QLatin1Char('T')) {
                    if (!parseSeconds(value, &options->delaySeconds)) {
                        *error = QStringLiteral("bad delay \"%1\" (whole seconds expected)").arg(value);
                        return false;
                    }
                } else {
                    const std::optional<ImageEncoder::Format> format = ImageEncoder::CaptureType(value);
                    if (!format) {
                        *error = QStringLiteral("unknown type \"%1\" (bmp, gif, jpg, jp2, exr, pdf, png, psd or tiff)").arg(value);
                        return false;
                    }
                    options->format = *format;
                }
                // For "-T5i", the value is "5i", which parseSeconds refuses.
                j = arg.size(); // the value took the rest of the word
                continue;
            }
            default:
                *error = QStringLiteral("unknown option -%1").arg(option);
                return false;
            }
        }
    }

    if (options->interactive && !options->windowMode) {
        *error = QStringLiteral("-i picks a window and needs -W");
        return false;
    }
    // args starts at argv[1], so args[i] is argv[i + 1]; after "--" or an operand, i is the index
    // of the first file.
    const qsizetype files = args.size() - i;
    if (files == 0) {
        *error = QStringLiteral("no file given");
        return false;
    }
    if (files > 1) {
        *error = QStringLiteral("one file expected, %1 given").arg(files);
        return false;
    }
    // The bytes as given: a name that is not text in the locale's encoding
    // is still the user's name.
    options->file = QByteArray(argv[i + 1]);
    return true;
}

/*
 * Reads a feh background script without running it. A small tokenizer splits the script into
 * simple commands and undoes quoting and a leading tilde; it rejects anything the shell would
 * expand, redirect or group. Parse keeps the first non-empty command, which must be feh (possibly
 * after exec), and accepts only known background options and absolute picture paths. FirstPicture
 * finds the first picture in such an argument list.
 */
#include "FehBackground.h"

#include <QFile>

namespace FehBackground {

namespace {

// Background options without and with a value.
const QStringList kFlags = { QStringLiteral("--bg-center"), QStringLiteral("--bg-fill"), QStringLiteral("--bg-max"),
    QStringLiteral("--bg-scale"), QStringLiteral("--bg-tile"), QStringLiteral("--no-xinerama"),
    QStringLiteral("--no-fehbg") };
// These options take the next word as their value, or carry it in the --option=value form;
// FirstPicture skips that next word.
const QStringList kWithValue = { QStringLiteral("--image-bg"), QStringLiteral("--geometry"), QStringLiteral("-g"),
    QStringLiteral("--xinerama-index") };

using Command = QList<QByteArray>;

// The script's simple commands, each a list of words with the quoting
// undone; none when it holds anything the shell would expand or redirect.
std::optional<QList<Command>> commands(const QByteArray& s, const QByteArray& home)
{
    QList<Command> out;
    Command command;
    QByteArray word;
    bool inWord = false;
    // A word is kept only when inWord is set, so '' or "" yields an empty word while blanks alone
    // yield none.
    auto endWord = [&] {
        if (inWord)
            command << word;
        word.clear();
        inWord = false;
    };
    auto endCommand = [&] {
        endWord();
        if (!command.isEmpty())
            out << command;
        command.clear();
    };
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char c = s.at(i);
        switch (c) {
        case ' ':
        case '\t':
            endWord();
            break;
        case '\n':
        case ';':
        case '&':
            endCommand();
            break;
        // A # inside a word is literal; otherwise the rest of the line is skipped, and the newline
        // still ends the command.
        case '#':
            if (inWord) {
                word += c;
                break;
            }
            while (i + 1 < s.size() && s.at(i + 1) != '\n')
                ++i;
            break;
        case '\'': {
            // An unclosed single quote rejects the script.
            const qsizetype close = s.indexOf('\'', i + 1);
            if (close < 0)
                return std::nullopt;
            word += s.mid(i + 1, close - i - 1);
            inWord = true;
            i = close;
            break;
        }
        case '"': {
            inWord = true;
            for (++i;; ++i) {
                if (i >= s.size())
                    return std::nullopt;
                const char d = s.at(i);
                if (d == '"')
                    break;
                if (d == '$' || d == '`')
                    return std::nullopt;
                if (d == '\\' && i + 1 < s.size() && QByteArray("$`\"\\\n").contains(s.at(i + 1))) {
                    ++i;
                    if (s.at(i) != '\n')
                        word += s.at(i);
                    continue;
                }
                word += d;
            }
            break;
        }
        case '\\':
            if (i + 1 >= s.size())
                return std::nullopt;
            ++i;
            if (s.at(i) != '\n') {
                word += s.at(i);
                inWord = true;
            }
            break;
        case '~':
            // Only a tilde that starts a word and is alone or followed by / becomes home: ~/x
            // gives home/x, while ~user and a~ stay literal.
            if (!inWord && (i + 1 >= s.size() || s.at(i + 1) == '/')) {
                if (home.isEmpty())
                    return std::nullopt;
                word += home;
                inWord = true;
                break;
            }
            word += c;
            inWord = true;
            break;
        // Expansions, pipes, redirections, grouping and glob characters would leave the words up
        // to the shell, so any of them rejects the whole script.
        case '$': case '`': case '|': case '<': case '>': case '(': case ')': case '{': case '}':
        case '*': case '?': case '[':
            return std::nullopt;
        default:
            word += c;
            inWord = true;
            break;
        }
    }
    endCommand();
    return out;
}

bool isFeh(const QByteArray& word) { return word == "feh" || word.endsWith("/feh"); }

}

std::optional<QStringList> Parse(const QByteArray& script, const QString& home)
{
    const std::optional<QList<Command>> all = commands(script, QFile::encodeName(home));
    if (!all)
        return std::nullopt;
    for (Command command : *all) {
        // The tokenizer never yields an empty command; a lone exec becomes empty here and is
        // skipped.
        if (command.first() == "exec")
            command.removeFirst();
        if (command.isEmpty())
            continue;
        if (!isFeh(command.first()))
            return std::nullopt; // something else runs first: not a plain feh background
        QStringList arguments;
        bool picture = false;
        for (qsizetype i = 1; i < command.size(); ++i) {
            const QString word = QFile::decodeName(command.at(i));
            const QString option = word.section(QLatin1Char('='), 0, 0);
            if (word == QLatin1String("--no-fehbg"))
                continue;
            if (kFlags.contains(word)) {
                arguments << word;
            } else if (word.startsWith(QLatin1String("--")) && word.contains(QLatin1Char('=')) && kWithValue.contains(option)) {
                arguments << word;
            } else if (kWithValue.contains(word)) {
                if (++i >= command.size())
                    return std::nullopt;
                arguments << word << QFile::decodeName(command.at(i));
            } else if (word.startsWith(QLatin1Char('/'))) {
                arguments << word;
                picture = true;
            } else {
                // A relative name or an unknown option rejects the script.
                return std::nullopt;
            }
        }
        if (!picture)
            return std::nullopt;
        return arguments;
    }
    return std::nullopt;
}

QString FirstPicture(const QStringList& arguments)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        // With {"-g", "/1", "/p.png"}, the value /1 is skipped and /p.png is returned.
        if (kWithValue.contains(arguments.at(i)))
            ++i;
        else if (arguments.at(i).startsWith(QLatin1Char('/')))
            return arguments.at(i);
    }
    return {};
}

}

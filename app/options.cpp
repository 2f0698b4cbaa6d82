/*
 * Turns the program's arguments into either options to run with or a text and exit code to end on.
 * RefusedDataDir and AsksForHelpOrVersion scan the raw list by hand, so main can call them before
 * it creates an application object. ReadCommandLine does the full parse on the list the
 * application object returns. Both routes judge a data directory through DataDirProblem and word
 * errors through Refuse, so early and late refusals read the same.
 */
#include "app/options.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "engine/search.h"

namespace talvoren::forms {
namespace {

// Leaves `options` empty, which main takes as the sign to print the texts and return the exit
// code.
CommandLine Refuse(const QString& why) {
    CommandLine line;
    line.exit_code = 2;
    line.error = QStringLiteral("talvoren: %1\nTry 'talvoren --help'.\n").arg(why);
    return line;
}

// Why a --data-dir value cannot take the data file; empty when it can. A
// mistyped directory is an error, not a new directory: creating it would put
// the records where the user does not look for them.
QString DataDirProblem(const QString& dir) {
    // The tests run from general to specific, so a plain file is reported as not a directory
    // before its permissions matter. `--data-dir=` with nothing after it ends here.
    if (dir.isEmpty()) return QStringLiteral("--data-dir needs a directory");
    const QFileInfo info(dir);
    if (!info.exists()) return QStringLiteral("--data-dir %1: no such directory").arg(dir);
    if (!info.isDir()) return QStringLiteral("--data-dir %1: not a directory").arg(dir);
    if (!info.isWritable()) return QStringLiteral("--data-dir %1: not writable").arg(dir);
    return {};
}

}  // namespace

// Checks each --data-dir it meets, in both spellings, and returns on the first bad one. Other
// arguments, unknown ones included, are passed over for ReadCommandLine to judge.
std::optional<CommandLine> RefusedDataDir(const QStringList& arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--")) break;
        QString dir;
        // The ++i consumes the value, so it is not scanned as an option itself. A trailing
        // --data-dir without a value matches neither branch and is left to the parser. The 11 is
        // the length of `--data-dir=`, so `--data-dir=/tmp` yields `/tmp`.
        if (a == QLatin1String("--data-dir") && i + 1 < arguments.size())
            dir = arguments[++i];
        else if (a.startsWith(QLatin1String("--data-dir=")))
            dir = a.mid(11);
        else
            continue;
        if (const QString problem = DataDirProblem(dir); !problem.isEmpty()) return Refuse(problem);
    }
    return std::nullopt;
}

bool AsksForHelpOrVersion(const QStringList& arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--")) break;
        if (a == QLatin1String("-h") || a == QLatin1String("--help") || a == QLatin1String("-?") ||
            a == QLatin1String("--help-all") || a == QLatin1String("-v") || a == QLatin1String("--version"))
            return true;
    }
    return false;
}

// The first problem found is the one reported. `options` is filled only at the very end, so every
// earlier return is an answer to print.
CommandLine ReadCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("SHA-256 over hex-word text and a nonce search, in four windows."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption data_dir(
        QStringLiteral("data-dir"),
        QStringLiteral("Write the data file %1 into <DIR> instead of the current directory. DIR must exist.")
            .arg(QLatin1String(kDataFileName)),
        QStringLiteral("DIR"));
    parser.addOption(data_dir);
    const QCommandLineOption zoom(
        QStringLiteral("zoom"),
        QStringLiteral("Text zoom of the Rounds, Search Statistics and guide windows, 0.5 to 3 (Ctrl++, Ctrl+- and "
                       "Ctrl+0 change it)."),
        QStringLiteral("FACTOR"));
    parser.addOption(zoom);
    parser.addPositionalArgument(QStringLiteral("LESSON"),
                                 QStringLiteral("A lesson (a .talvoren file) to open: its view, windows and text."),
                                 QStringLiteral("[LESSON]"));
    const QCommandLineOption threads(
        QStringLiteral("threads"),
        QStringLiteral("Hash the search on <N> threads, 1 to %1 (default: one per core). The Control Form's context "
                       "menu changes it for the session.")
            .arg(kMaxThreads),
        QStringLiteral("N"));
    parser.addOption(threads);
    // parse() returns false on a mistake, where process() would print and exit by itself.
    const bool parsed = parser.parse(arguments);

    CommandLine line;
    // Asked for, help and version win over any other mistake on the line.
    if (parser.isSet(help) || arguments.contains(QLatin1String("--help-all"))) {
        line.output = parser.helpText() +
                      QStringLiteral("\nThe program also accepts the standard Qt options, such as -platform NAME.\n");
        return line;
    }
    if (parser.isSet(version)) {
        line.output = QStringLiteral("talvoren %1\n").arg(QLatin1String(TALVOREN_VERSION));
        return line;
    }
    if (!parsed) return Refuse(parser.errorText());
    // One lesson file may follow: what a file manager passes on a double-click.
    QStringList positional = parser.positionalArguments();
    Options options;
    // Only a leading lesson name is taken: `a.talvoren b.talvoren` is refused for the second name,
    // `notes.txt` for the first. Whether the file exists is not checked here.
    if (!positional.isEmpty() && positional.front().endsWith(QLatin1String(".talvoren"), Qt::CaseInsensitive))
        options.lesson_file = positional.takeFirst();
    if (!positional.isEmpty()) return Refuse(QStringLiteral("unexpected argument '%1'").arg(positional.front()));

    options.data_file = kDataFileName;
    if (parser.isSet(data_dir)) {
        const QString dir = parser.value(data_dir);
        if (const QString problem = DataDirProblem(dir); !problem.isEmpty()) return Refuse(problem);
        options.data_file = QFile::encodeName(QDir(dir).filePath(QLatin1String(kDataFileName))).toStdString();
    }
    if (parser.isSet(zoom)) {
        bool number = false;
        const double factor = parser.value(zoom).toDouble(&number);
        // Written as a negated range so that NaN, which fails both comparisons, is refused too.
        if (!number || !(factor >= 0.5 && factor <= 3))
            return Refuse(QStringLiteral("--zoom %1: a factor from 0.5 to 3, such as 1.5").arg(parser.value(zoom)));
        options.zoom = factor;
    }
    if (parser.isSet(threads)) {
        // Digits only, as talvoren-cli reads its numbers: "010" is ten.
        const QString text = parser.value(threads);
        // Nine digits reach at most 999999999, which fits an unsigned, so toUInt cannot overflow.
        // A sign or a space, as in `+4`, is refused.
        bool digits = !text.isEmpty() && text.size() <= 9;
        for (const QChar c : text) digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        // Zero doubles as the mark for unreadable text, since the range test below starts at 1.
        const unsigned n = digits ? text.toUInt() : 0;
        if (n < 1 || n > kMaxThreads)
            return Refuse(
                QStringLiteral("--threads: '%1' is not a whole number from 1 to %2").arg(text).arg(kMaxThreads));
        options.threads = n;
    }
    line.options = std::move(options);
    return line;
}

}  // namespace talvoren::forms

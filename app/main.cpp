// The desktop program: the control form loads, opens the result form beside
// it, and the event loop runs until "End".

#include <QApplication>

#include <cstdio>

#include "app/options.h"
#include "app/program.h"

namespace {

int Answer(const talvoren::forms::CommandLine& line) {
    std::fputs(line.output.toLocal8Bit().constData(), stdout);
    std::fputs(line.error.toLocal8Bit().constData(), stderr);
    return line.exit_code;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace talvoren::forms;
    QCoreApplication::setApplicationName(QStringLiteral("talvoren"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TALVOREN_VERSION));
    QStringList raw;
    for (int i = 0; i < argc; ++i) raw.append(QString::fromLocal8Bit(argv[i]));
    if (AsksForHelpOrVersion(raw)) {
        // No display needed to say how the program is used.
        const QCoreApplication core(argc, argv);
        return Answer(ReadCommandLine(core.arguments()));
    }
    if (const auto refused = RefusedDataDir(raw)) return Answer(*refused);

    QApplication app(argc, argv);
    const CommandLine line = ReadCommandLine(app.arguments());
    if (!line.options) return Answer(line);
    Program program;
    program.model().setDataFile(line.options->data_file);
    program.zoom().setFactor(line.options->zoom);
    if (line.options->threads) program.model().setThreads(*line.options->threads);
    program.start();
    if (program.quitRequested()) return 0;
    if (!line.options->lesson_file.isEmpty()) program.openLesson(line.options->lesson_file);
    return app.exec();
}

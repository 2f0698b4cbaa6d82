// The desktop program: the control form loads, opens the result form beside
// it, and the event loop runs until "End".

#include <QApplication>

#include "app/program.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    talvoren::forms::Program program;
    program.start();
    if (program.quitRequested()) return 0;
    return app.exec();
}

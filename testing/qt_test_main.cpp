// The widget tests' main: the offscreen platform unless one is chosen, with
// one screen of a desktop's size (the platform's own is 800 x 600, too
// small for the Control and Result Forms side by side), and the application
// every widget needs before GoogleTest runs. The small screens the windows
// must also fit are screen_fit_test's.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

int main(int argc, char** argv) {
    QTemporaryDir dir;
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen") {
        QByteArray chosen = "offscreen";
        const QString config = dir.filePath(QStringLiteral("screen.json"));
        QFile file(config);
        if (dir.isValid() && file.open(QIODevice::WriteOnly)) {
            file.write(R"({"screens": [{"name": "desktop", "x": 0, "y": 0, "width": 1600, "height": 1200,
                                        "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
            file.close();
            chosen += ":configfile=" + config.toUtf8();
        }
        qputenv("QT_QPA_PLATFORM", chosen);
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

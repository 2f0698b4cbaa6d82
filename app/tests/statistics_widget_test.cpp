// The statistics window on the offscreen platform: opened by Ctrl+G and the
// result window's menu, fed by the run's blocks, and a data file read back
// with its records verified and opened round by round.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableView>
#include <QTest>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/program.h"
#include "engine/batch_search.h"
#include "testing/scripted_host.h"

namespace talvoren::forms {
namespace {

// A sink for RunBatchSearch that drops every record: the tests read only the data file the search
// writes, so nothing needs keeping here.
struct NoRecords : ResultPort {
    void addRecord(std::string_view) override {}
};

// Each test gets a fresh Program on a RunState of its own, plus a scratch directory. The process
// id in its name keeps test processes running side by side apart; tests within one process reuse
// the name, which works because TearDown empties it each time.
class StatisticsWidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("talvoren_stats_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        program = std::make_unique<Program>(state);
        program->start();
    }
    void TearDown() override {
        // The program goes first, while the directory its data file may lie in still exists.
        program.reset();
        std::filesystem::remove_all(dir);
    }
    StatisticsWindow& stats() { return program->statisticsWindow(); }
    void calc() { QTest::mouseClick(program->controlWindow().widget("CommandMain"), Qt::LeftButton); }
    // Opens the file and waits for the reading thread.
    void open(const std::filesystem::path& path) {
        // Loading goes on after this call returns, so the loop below runs the event loop in 10 ms
        // steps, for at most 30 s, until the window reports it has finished.
        stats().openDataFile(QString::fromStdString(path.string()));
        QElapsedTimer t;
        t.start();
        while (stats().loading() && t.elapsed() < 30000) QTest::qWait(10);
        // A fatal failure here leaves only this helper, not the calling test, so callers assert
        // that loadedFile() is not null before they use it.
        ASSERT_FALSE(stats().loading());
    }
    // Writes a data file with the batch engine, without the windows, and returns its path. The
    // search runs on the calling thread and ends by its count, since nothing sets stop. The file
    // name is fixed, so a second call in one test names the same file.
    std::filesystem::path searchFile(const std::string& message, std::uint64_t nonce) {
        const auto path = dir / "data.txt";
        testing::ScriptedHost host;
        NoRecords records;
        std::atomic<bool> stop{false};
        BatchOptions o;
        o.message = message;
        o.first_nonce = nonce;
        o.limit = 0x02000000;
        o.count = 2000;
        o.data_file = path.string();
        RunBatchSearch(o, records, host, stop);
        return path;
    }
    QString status() { return stats().findChild<QLabel*>("FileStatus")->text(); }

    // Declared before program, so that it outlives the Program built on it.
    RunState state;
    std::unique_ptr<Program> program;
    std::filesystem::path dir;
};

TEST_F(StatisticsWidgetTest, CtrlGAndTheResultMenuOpenItAndBlocksFeedTheCharts) {
    EXPECT_FALSE(stats().isVisible());
    QTest::keyClick(&program->controlWindow(), Qt::Key_G, Qt::ControlModifier);
    EXPECT_TRUE(stats().isVisible());
    EXPECT_EQ(stats().windowTitle(), "Search Statistics");
    // Hidden again, so that the next visibility check proves the menu action opened it and not
    // Ctrl+G.
    stats().hide();
    const auto actions = program->resultWindow().actions();
    ASSERT_FALSE(actions.empty());
    actions.front()->trigger();
    EXPECT_TRUE(stats().isVisible());

    for (int i = 0; i < 40; ++i) calc();
    // Limit 0: every block is a new minimum, at the hash that found it.
    const auto& lowest = stats().live().lowest();
    // One point for each block, not for each hash: forty clicks make 40 hashes, but only those
    // that were blocks appear here.
    ASSERT_EQ(lowest.size(), static_cast<std::size_t>(state.block_number));
    EXPECT_EQ(lowest.back().y, state.minimum.value_or(0));
    // The first hash has no earlier minimum to beat, so it is a block and stands at x = 1.
    EXPECT_EQ(lowest.front().x, 1);
    EXPECT_EQ(stats().live().hashes(), 40);
    EXPECT_TRUE(stats().factsText().startsWith("limit 00000000: 32 zero bits")) << stats().factsText().toStdString();

    // A new message starts a new sequence: the charts start again.
    auto* msg = static_cast<QLineEdit*>(program->controlWindow().widget("TMsg"));
    // Selected first, so that typing replaces the old message instead of adding to it.
    msg->selectAll();
    QTest::keyClicks(msg, "another");
    calc();
    EXPECT_EQ(stats().live().lowest().size(), 1u);
    // Without the restart this would be 41.
    EXPECT_EQ(stats().live().hashes(), 1);
}

TEST_F(StatisticsWidgetTest, DataFileIsListedVerifiedAndOpensARecordsRounds) {
    const auto path = searchFile("abc", 40);
    // A second stretch whose header names another message: no record of it
    // matches its hash.
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string damaged = bytes;
    // Only the first header's message changes, at equal length; the record lines keep the hashes
    // of "abc", which "abd" does not give.
    damaged.replace(damaged.find("Msg abc"), 7, "Msg abd");
    // Appended, so the intact stretch stays first. The temporary stream closes at the end of the
    // statement, so all bytes are written before the file is opened below.
    std::ofstream(path, std::ios::binary | std::ios::app) << damaged;
    open(path);
    ASSERT_NE(stats().loadedFile(), nullptr);
    EXPECT_EQ(stats().stretchChoice()->count(), 3);  // live run and two stretches
    // Entry 0 is the live run, so loading has selected the file's first stretch; the damaged copy
    // is entry 2.
    EXPECT_EQ(stats().stretchChoice()->currentIndex(), 1);
    auto* table = stats().recordTable();
    const int rows = table->model()->rowCount();
    ASSERT_GT(rows, 3);
    for (int r = 0; r < rows; ++r) EXPECT_EQ(table->model()->index(r, 5).data().toString(), "yes") << r;
    EXPECT_TRUE(stats().findingList()->count() >= 1);
    EXPECT_TRUE(status().contains("in 2 stretches")) << status().toStdString();
    EXPECT_TRUE(stats().live().lowest().empty());  // the file does not touch the live run

    stats().stretchChoice()->setCurrentIndex(2);
    EXPECT_EQ(table->model()->rowCount(), rows);
    for (int r = 0; r < rows; ++r)
        EXPECT_TRUE(table->model()->index(r, 5).data().toString().startsWith("no: hash gives")) << r;
    // One finding for each record that fails.
    EXPECT_EQ(stats().findingList()->count(), rows);

    // Double-click on a record: its message and nonce round by round.
    stats().stretchChoice()->setCurrentIndex(1);
    // Shown and laid out first, because the clicks below need real row positions.
    stats().show();
    QApplication::processEvents();
    const QModelIndex row = table->model()->index(1, 0);
    const QString nonce = table->model()->index(1, 2).data().toString();
    table->scrollTo(row);
    // A view takes a double-click only on the row the press chose.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(row).center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(row).center());
    ASSERT_TRUE(program->roundsWindow().isVisible());
    EXPECT_EQ(program->roundsWindow().findChild<QLineEdit*>("message")->text(), "abc");
    EXPECT_EQ(program->roundsWindow().findChild<QLineEdit*>("nonce")->text(), nonce);
}

TEST_F(StatisticsWidgetTest, DataFileTheWindowsWroteVerifies) {
    const auto path = dir / "windows.txt";
    program->model().setDataFile(path.string());
    program->model()[ControlId::IoSwitch].click();
    // 0x10000000 in decimal.
    program->model()[ControlId::Limit].setText("268435456");
    for (int i = 0; i < 30; ++i) calc();
    // A new message and a start nonce: a second stretch.
    program->model()[ControlId::Message].setText("second message");
    program->model()[ControlId::Nonce].setText("1000");
    for (int i = 0; i < 30; ++i) calc();
    open(path);
    ASSERT_NE(stats().loadedFile(), nullptr);
    // The message is evaluated only on failure, so front() is never called on an empty list.
    EXPECT_TRUE(stats().loadedFile()->findings.empty()) << stats().loadedFile()->findings.front().text;
    EXPECT_GE(stats().loadedFile()->stretches.size(), 2u);
    EXPECT_GT(stats().loadedFile()->records.size(), 4u);
    EXPECT_EQ(stats().loadedFile()->stretches.back().header.message, "second message");
    EXPECT_EQ(stats().loadedFile()->stretches.back().header.nonce, 1000u);
    for (const auto& r : stats().loadedFile()->records) EXPECT_TRUE(r.verified) << r.line;
}

TEST_F(StatisticsWidgetTest, FilesThatAreNoDataFilesGetAMessage) {
    open(dir);
    EXPECT_TRUE(status().contains("is a directory")) << status().toStdString();
    const auto fifo = dir / "fifo";
    // Opening a FIFO for reading normally blocks until a writer opens it, and none does here; a
    // reader that waited would use up the 30 s in open().
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    open(fifo);  // must not wait for a writer
    EXPECT_TRUE(status().contains("not a regular file")) << status().toStdString();
    open(dir / "missing.txt");
    EXPECT_TRUE(status().contains("Cannot open")) << status().toStdString();
    // The length is given because the text starts with a zero byte, where a plain C string would
    // end. The 15 bytes form two lines, and the test expects one finding for each.
    std::ofstream(dir / "junk.bin", std::ios::binary) << std::string("\x00\x01\xff junk\nmore\r\n", 15);
    open(dir / "junk.bin");
    EXPECT_TRUE(status().contains("0 records in 0 stretches: 2 findings")) << status().toStdString();
    EXPECT_EQ(stats().findingList()->count(), 2);
}

}  // namespace
}  // namespace talvoren::forms

int main(int argc, char** argv) {
    // An already chosen platform is kept. This must come before QApplication, which loads the
    // platform plugin when constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

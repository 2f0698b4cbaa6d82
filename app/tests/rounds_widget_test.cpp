// The rounds window on the offscreen platform: opened from the control form
// and from a result line, its words against the engine's own trace, the
// comparison against a plain bit count, the block check and the Difficulty
// tab against the command line's retarget simulation.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <bit>
#include <memory>
#include <sstream>
#include <vector>

#include "app/program.h"
#include "block_header/retarget.h"
#include "engine/message.h"
#include "forms/rounds/difference_chart.h"
#include "forms/rounds/difficulty_page.h"
#include "forms/rounds/round_terms.h"
#include "testing/sha256_reference.h"

namespace talvoren::forms {
namespace {

// What the engine reports for one hash, straight from HashPadded.
struct EngineTrace : HashTrace {
    // Indexed by block from 0, then by round from 0 to 63.
    std::vector<std::array<RoundWords, 64>> rounds;
    std::vector<std::array<HexWord, 64>> W;
    Digest digest;

    // The hash runs in the body, when rounds and W already exist, because HashPadded calls round()
    // and schedule() on this object as it works. Calls made during this constructor reach the
    // overrides below.
    explicit EngineTrace(const std::string& text) { digest = HashPadded(PaddedHex(text), *this); }
    // The engine counts blocks from 1 and rounds from 0, so block 2 is stored at index 1. The
    // vector grows as blocks are reported, and its final size is the number of blocks.
    void round(std::size_t block, int round, const RoundWords& words) override {
        if (rounds.size() < block) rounds.resize(block);
        rounds[block - 1][static_cast<std::size_t>(round)] = words;
    }
    void schedule(std::size_t block, const std::array<HexWord, 64>& w) override {
        if (W.size() < block) W.resize(block);
        W[block - 1] = w;
    }
};

// Takes exactly eight characters by count, one for each four bits of the word, so the text need
// not end in a null.
QString Text(const HexWord& w) { return QString::fromLatin1(w.text().data(), 8); }

// The helpers reach widgets by their names, so renaming a widget in the forms breaks these tests
// when they run and not when they compile.
class RoundsWidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        program = std::make_unique<Program>(state);
        program->start();
    }

    RoundsWindow& rounds() { return program->roundsWindow(); }
    // Records a failure that names the widget but still returns null, since ASSERT cannot be used
    // in a function that returns a value. A caller that goes on to use the missing widget has the
    // name already reported.
    template <class T>
    T* child(const char* name) {
        T* w = rounds().findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void click(const char* name) { QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton); }
    QLineEdit* controlField(const char* name) { return static_cast<QLineEdit*>(program->controlWindow().widget(name)); }
    void calc() { QTest::mouseClick(program->controlWindow().widget("CommandMain"), Qt::LeftButton); }

    // Every word the round table shows, against the engine's words of the
    // same block and round.
    void expectRound(const EngineTrace& engine, std::size_t block, int round) {
        // Adds the block and round to every failure below, which matters because tests call this
        // helper several times. The block counts from 0 here, unlike in the engine's callbacks.
        SCOPED_TRACE(::testing::Message() << "block " << block << " round " << round);
        ASSERT_EQ(rounds().model().block(), block);
        ASSERT_EQ(rounds().model().round(), round);
        ASSERT_EQ(child<QSpinBox>("round")->value(), round);
        const auto r = static_cast<std::size_t>(round);
        const RoundWords& w = engine.rounds[block][r];
        // The words before a round are those after the previous one. Round 0 of the first block
        // starts from kInitialHash; round 0 of a later block starts from the chained hash words,
        // which the trace does not record, so zeros fill the array and the comparison below is
        // skipped.
        const std::array<HexWord, 8>& before =
            round > 0 ? engine.rounds[block][r - 1].abcdefgh : (block == 0 ? kInitialHash : std::array<HexWord, 8>{});
        // Rows 0 to 7 of the table must stay a to h, since the same index picks the row and the
        // engine's word.
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(rounds().cellText(static_cast<RoundRow>(i), RoundColumn::After),
                      Text(w.abcdefgh[static_cast<std::size_t>(i)]))
                << "word " << i;
            if (round > 0 || block == 0) {
                EXPECT_EQ(rounds().cellText(static_cast<RoundRow>(i), RoundColumn::Before),
                          Text(before[static_cast<std::size_t>(i)]))
                    << "word " << i << " before";
            }
        }
        const std::pair<RoundRow, const HexWord*> terms[] = {{RoundRow::S1, &w.S1},
                                                             {RoundRow::Ch, &w.ch},
                                                             {RoundRow::T1, &w.T1},
                                                             {RoundRow::S0, &w.S0},
                                                             {RoundRow::Maj, &w.maj},
                                                             {RoundRow::T2, &w.T2},
                                                             {RoundRow::K, &kRoundConstants[r]},
                                                             {RoundRow::W, &engine.W[block][r]}};
        for (const auto& [row, word] : terms)
            EXPECT_EQ(rounds().cellText(row, RoundColumn::After), Text(*word)) << "row " << static_cast<int>(row);
        auto* schedule = child<QTableWidget>("schedule");
        // The schedule table is filled column by column, sixteen rows to a column: W(20) is in row
        // 4 of column 1, as 20 % 16 = 4 and 20 / 16 = 1. ASSERT stops at the first wrong word.
        for (std::size_t i = 0; i < 64; ++i)
            ASSERT_EQ(schedule->item(static_cast<int>(i % 16), static_cast<int>(i / 16))->text(),
                      Text(engine.W[block][i]))
                << "W " << i;
    }

    // The Program works on this object, and a test below reads the nonce from it after a run. It
    // has to outlive the program, hence its place before it.
    RunState state;
    std::unique_ptr<Program> program;
};

TEST_F(RoundsWidgetTest, CtrlIShowsTheLatestHashAndStepsThroughItsRounds) {
    QLineEdit* nonce = controlField("TNonce");
    nonce->selectAll();
    QTest::keyClicks(nonce, "41");
    calc();
    calc();  // the latest hash takes nonce 42
    EXPECT_FALSE(rounds().isVisible());
    // Key shortcuts go to the active window, so the test waits for that before pressing Ctrl+I.
    program->controlWindow().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&program->controlWindow()));
    QTest::keyClick(&program->controlWindow(), Qt::Key_I, Qt::ControlModifier);
    ASSERT_TRUE(rounds().isVisible());
    EXPECT_EQ(child<QLineEdit>("message")->text(), "I am Orvantis");
    EXPECT_EQ(child<QLineEdit>("nonce")->text(), "42");
    EXPECT_EQ(child<QLineEdit>("digest")->text(), controlField("THash")->text());

    const EngineTrace engine("I am Orvantis42");
    expectRound(engine, 0, 0);
    for (int i = 0; i < 5; ++i) click("forward");
    expectRound(engine, 0, 5);
    click("back");
    expectRound(engine, 0, 4);
    child<QSpinBox>("round")->setValue(63);
    expectRound(engine, 0, 63);
    click("forward");  // round 63 is followed by the final addition, which makes the digest
    EXPECT_TRUE(rounds().model().atFinalAddition());
    EXPECT_EQ(child<QLabel>("place")->text(), "Block 1 of 1, final addition");
    const QString explained = child<QTextBrowser>("explanation")->toPlainText();
    for (const HexWord& w : engine.digest) EXPECT_TRUE(explained.contains(Text(w))) << w.text();
    EXPECT_FALSE(child<QPushButton>("forward")->isEnabled());  // one block: nothing after its final addition
}

TEST_F(RoundsWidgetTest, DigestFieldsContextMenuOffersTheRounds) {
    calc();
    QLineEdit* digest = controlField("THash");
    // Emitting the signal stands for the right click. The menu has to open without blocking, or
    // the search for it below would not be reached until it had closed.
    emit digest->customContextMenuRequested(digest->rect().center());
    QMenu* menu = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible()) menu = m;
    ASSERT_NE(menu, nullptr);
    QAction* show = nullptr;
    for (QAction* a : menu->actions()) {
        if (a->text() == "Show rounds") show = a;
    }
    ASSERT_NE(show, nullptr);
    EXPECT_EQ(show->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_I));
    show->trigger();
    menu->close();
    ASSERT_TRUE(rounds().isVisible());
    EXPECT_EQ(child<QLineEdit>("digest")->text(), digest->text());
}

// Calc with Auto off hashes once per click: the message alone, then nonces
// 0, 1, 2 ...; every new minimum adds a line.
TEST_F(RoundsWidgetTest, DoubleClickOnAResultLineShowsThatBlocksHash) {
    const auto blank = [&](int line) {
        return program->model().result().lineText(line).find_first_not_of(' ') == std::string::npos;
    };
    // Clicks until the line holds a record, because a hash that is no new minimum adds nothing.
    // The limit of 60 turns a run without enough records into a failure rather than an endless
    // loop.
    for (int i = 0; i < 60 && blank(7); ++i) calc();
    ASSERT_FALSE(blank(7)) << "fewer than three blocks";
    auto* line = static_cast<QLabel*>(program->resultWindow().widget("LMsg(8)"));
    // Extraction skips the blanks: the first token of the record is its number, the second its
    // nonce.
    std::istringstream record(line->text().toStdString());
    std::string number, nonce;
    record >> number >> nonce;
    QTest::mouseDClick(line, Qt::LeftButton, {}, QPoint(5, line->height() / 2));
    ASSERT_TRUE(rounds().isVisible());
    EXPECT_EQ(child<QLineEdit>("message")->text(), "I am Orvantis");
    EXPECT_EQ(child<QLineEdit>("nonce")->text().toStdString(), nonce);
    const EngineTrace engine("I am Orvantis" + nonce);
    EXPECT_EQ(child<QLineEdit>("digest")->text().toStdString(), DigestText(engine.digest));
    EXPECT_NE(child<QLineEdit>("digest")->text(), controlField("THash")->text());  // not the latest hash
    expectRound(engine, 0, 0);

    // A line without a record opens nothing.
    rounds().hide();
    auto* empty = static_cast<QLabel*>(program->resultWindow().widget("LMsg(0)"));
    ASSERT_TRUE(blank(0));
    QTest::mouseDClick(empty, Qt::LeftButton, {}, QPoint(5, empty->height() / 2));
    EXPECT_FALSE(rounds().isVisible());
}

TEST_F(RoundsWidgetTest, TwoBlocksStepAcrossTheBoundary) {
    // Sixty letters and one digit make 61 bytes. Padding adds at least a marker byte and an 8-byte
    // length, 70 in all, which is more than the 64 of one block.
    const std::string message(60, 'm');
    // The space before the 7 is not hashed: the trace below is made from the message followed
    // directly by "7".
    rounds().showHash({message, " 7"});
    const EngineTrace engine(message + "7");
    ASSERT_EQ(engine.rounds.size(), 2u);
    child<QSpinBox>("round")->setValue(63);
    click("forward");
    EXPECT_TRUE(rounds().model().atFinalAddition());
    // Forward from the final addition of block 1 leads to round 0 of block 2; the two clicks on
    // back retrace both steps to round 63.
    click("forward");
    expectRound(engine, 1, 0);
    click("back");
    click("back");
    expectRound(engine, 0, 63);
    click("nextBlock");
    expectRound(engine, 1, 0);
    // Round 0 of block 2 starts from block 1's hash words, not from a..h.
    EXPECT_NE(rounds().cellText(RoundRow::A, RoundColumn::Before), Text(engine.rounds[0][63].abcdefgh[0]));
}

TEST_F(RoundsWidgetTest, ComparisonCountsTheBitsInWhichTheTwoTracesDiffer) {
    rounds().show();
    rounds().showHash({"I am Orvantis", " 5"});
    child<QCheckBox>("compare")->setChecked(true);
    EXPECT_EQ(child<QLineEdit>("message2")->text(), "I am Orvantis");
    EXPECT_EQ(child<QLineEdit>("nonce2")->text(), "6");  // the next nonce by default
    const EngineTrace x("I am Orvantis5"), y("I am Orvantis6");
    // XOR leaves a 1 where two words differ and popcount counts them: 5 and 6 are 101 and 110, XOR
    // gives 011, so the result is 2.
    const auto bits = [](const HexWord& a, const HexWord& b) { return std::popcount(a.value() ^ b.value()); };

    auto* chart = child<DifferenceChart>("chart");
    ASSERT_NE(chart->totals(), nullptr);
    for (int round = 0; round < 64; ++round) {
        const auto r = static_cast<std::size_t>(round);
        int total = 0;
        for (int i = 0; i < 8; ++i) {
            const int d = bits(x.rounds[0][r].abcdefgh[static_cast<std::size_t>(i)],
                               y.rounds[0][r].abcdefgh[static_cast<std::size_t>(i)]);
            EXPECT_EQ(rounds().cellText(static_cast<RoundRow>(i), RoundColumn::Differing), QString::number(d))
                << "round " << round << " word " << i;
            EXPECT_EQ(rounds().cellText(static_cast<RoundRow>(i), RoundColumn::Second),
                      Text(y.rounds[0][r].abcdefgh[static_cast<std::size_t>(i)]));
            total += d;
        }
        // The total is the sum over the eight words, so it lies between 0 and 256; the chart and
        // the label must both agree with it.
        EXPECT_EQ((*chart->totals())[r], total) << "round " << round;
        EXPECT_EQ(child<QLabel>("roundDifference")->text(),
                  QString("After round %1: %2 of 256 bits of a..h differ").arg(round).arg(total));
        // There is no step after round 63, so the window stays on that round for the check of word
        // e below; another click would lead to the final addition.
        if (round < 63) click("forward");
    }
    int digest_bits = 0;
    for (std::size_t i = 0; i < 8; ++i) digest_bits += bits(x.digest[i], y.digest[i]);
    EXPECT_EQ(child<QLabel>("digestBits")->text(), QString("The digests differ in %1 of 256 bits").arg(digest_bits));
    EXPECT_EQ(child<QLineEdit>("digest2")->text().toStdString(), DigestText(y.digest));

    // The bits of a selected word, and a mark under each that differs.
    auto* words = child<QTableWidget>("words");
    // Selecting a cell is what fills the bit fields. Index 4 in the arrays below is word e.
    words->setCurrentCell(static_cast<int>(RoundRow::E), static_cast<int>(RoundColumn::After));
    const HexWord& e1 = x.rounds[0][63].abcdefgh[4];
    const HexWord& e2 = y.rounds[0][63].abcdefgh[4];
    EXPECT_EQ(child<QLineEdit>("bits")->text().toStdString(), GroupedBits(e1));
    EXPECT_EQ(child<QLineEdit>("bitsDiff")->text().count('^'), bits(e1, e2));
    child<QCheckBox>("compare")->setChecked(false);
    EXPECT_TRUE(words->isColumnHidden(static_cast<int>(RoundColumn::Differing)));
    EXPECT_EQ(child<QLineEdit>("bits2")->text(), "");
}

// A round from W(16) on: the explanation shows the round's terms and the
// schedule word's, in hex and grouped bits, and the schedule marks the four
// words W(t) is made of.
TEST_F(RoundsWidgetTest, ARoundExplainedWithItsTermsAndItsScheduleWord) {
    rounds().showHash({"abc", ""});
    // For t = 20 the inputs are W(18), W(13), W(5) and W(4), the four marked below. W(16) is the
    // first word made this way, since t - 16 must not be negative.
    child<QSpinBox>("round")->setValue(20);
    const EngineTrace engine("abc");
    const RoundWords& w = engine.rounds[0][20];
    const QString text = child<QTextBrowser>("explanation")->toPlainText();
    for (const HexWord* word : {&w.S1, &w.ch, &w.T1, &w.S0, &w.maj, &w.T2, &engine.W[0][20]}) {
        EXPECT_TRUE(text.contains(Text(*word))) << word->text();
        EXPECT_TRUE(text.contains(QString::fromStdString(GroupedBits(*word)))) << word->text();
    }
    EXPECT_TRUE(text.contains("W(t) = σ1(W(t−2)) + W(t−7) + σ0(W(t−15)) + W(t−16)"));
    auto* schedule = child<QTableWidget>("schedule");
    const auto background = [&](int i) { return schedule->item(i % 16, i / 16)->background(); };
    // W(30) comes after W(20), so it cannot be one of its inputs and gives the unmarked
    // background. W(19) is checked against it too, as the neighbour that the formula leaves out.
    const QBrush plain = background(30);
    for (const int input : {18, 13, 5, 4}) EXPECT_NE(background(input), plain) << "W(" << input << ") not marked";
    EXPECT_NE(background(20), background(18));  // the word being made is marked apart from its inputs
    EXPECT_EQ(background(19), plain);

    child<QCheckBox>("binary")->setChecked(true);  // the tables in bits, grouped by four
    EXPECT_EQ(rounds().cellText(RoundRow::T1, RoundColumn::After).toStdString(), GroupedBits(w.T1));
    EXPECT_EQ(schedule->item(4, 1)->text().toStdString(), GroupedBits(engine.W[0][20]));
}

// Hex bytes typed are hashed after a pause in typing; bad hex gets a message
// and leaves the hash shown as it was.
TEST_F(RoundsWidgetTest, HexBytesFollowTypingAndBadHexIsRefused) {
    rounds().show();
    rounds().showHash({"abc", ""});
    auto* message = child<QLineEdit>("message");
    child<QCheckBox>("hexInput")->setChecked(true);
    EXPECT_EQ(message->text(), "61 62 63");  // the bytes stay, written as hex
    message->clear();
    QTest::keyClicks(message, "00ff8041");
    // The wait is needed because the hash follows a pause in typing. The length 4 is given because
    // the first byte is zero, which would end a plain C string at once.
    QTRY_COMPARE_WITH_TIMEOUT(child<QLineEdit>("digest")->text().toStdString(),
                              ReferenceSha256Hex(std::string("\x00\xff\x80\x41", 4)), 3000);
    const QString shown = child<QLineEdit>("digest")->text();
    // Makes nine digits, so the last byte is half written. The digest is read after the message
    // has appeared, when the refused input has been dealt with.
    QTest::keyClicks(message, "4");  // an odd number of digits
    QTRY_VERIFY_WITH_TIMEOUT(!child<QLabel>("status")->text().isEmpty(), 3000);
    EXPECT_EQ(child<QLineEdit>("digest")->text(), shown);
    child<QCheckBox>("hexInput")->setChecked(false);
    child<QLineEdit>("nonce")->setText("1");
    click("show");
    EXPECT_TRUE(child<QLabel>("status")->text().isEmpty());
}

TEST_F(RoundsWidgetTest, TypedNonceThatIsNoNumberIsRefused) {
    rounds().showHash({"abc", ""});
    const std::string before = DigestText(rounds().model().first().digest);
    child<QLineEdit>("nonce")->setText("12x");
    click("show");
    EXPECT_FALSE(child<QLabel>("status")->text().isEmpty());
    EXPECT_EQ(DigestText(rounds().model().first().digest), before);
    // Blanks around the number are ignored: the message hashed is "abc12".
    child<QLineEdit>("nonce")->setText(" 12 ");
    click("show");
    EXPECT_TRUE(child<QLabel>("status")->text().isEmpty());
    EXPECT_EQ(DigestText(rounds().model().first().digest), DigestText(HashMessage("abc12")));
}

TEST_F(RoundsWidgetTest, BlockCheckOfTheReferenceHeaderIsValid) {
    child<QTabWidget>("tabs")->setCurrentIndex(1);
    EXPECT_EQ(child<QLabel>("verdict")->text(), "valid");
    EXPECT_EQ(child<QLineEdit>("blockHash")->text(),
              "0000000000000001b6b9a13b095e96db41c4a928b97ef2d944a9b31b2cc7bdc4");
    auto* fields = child<QTableWidget>("fields");
    EXPECT_EQ(fields->item(10, 0)->text(), "nonce");
    // 924591752 is 371c2688 in hex; written from its least significant byte this gives the
    // 88261c37 of the next row.
    EXPECT_EQ(fields->item(10, 1)->text(), "924591752");
    EXPECT_EQ(fields->item(11, 1)->text(), "88261c37");  // as hashed: least significant byte first
    // The hash starts with fifteen zero digits and a 1: 15 x 4 = 60 bits, plus the three leading
    // zeros of 0001, makes 63.
    EXPECT_EQ(child<QLineEdit>("zeroBits")->text(), "63");

    child<QLineEdit>("headerNonce")->setText("1");
    click("check");
    EXPECT_TRUE(child<QLabel>("verdict")->text().startsWith("not valid"))
        << child<QLabel>("verdict")->text().toStdString();
    child<QLineEdit>("header")->setText("12zz");
    click("check");
    // The wording for a header that is not hex is left open, as long as it does not begin with
    // "valid". The hash of the previous check must be gone, so that it is not taken for this
    // header's.
    EXPECT_FALSE(child<QLabel>("verdict")->text().startsWith("valid"));
    EXPECT_TRUE(child<QLineEdit>("blockHash")->text().isEmpty());
    click("reference");
    EXPECT_EQ(child<QLabel>("verdict")->text(), "valid");
}

// ---- the Difficulty tab ----

QList<QPointF> SeriesPoints(QChartView* view, int index) {
    const auto series = view->chart()->series();
    // An index past the last series gives an empty list, so the size check in the caller fails
    // instead of a read beyond the end.
    if (index >= series.size()) return {};
    // Callers rely on the order of the series: on the block time chart 0 is the mean minutes and 1
    // the target line, on the difficulty chart 0 is the difficulty and 1 the hash rate.
    return static_cast<QLineSeries*>(series[index])->points();
}

// Steps and a seed typed (Enter runs them): the list says what the command
// line prints, and the charts draw that chain's block times, target line,
// difficulty and hash rate.
TEST_F(RoundsWidgetTest, DifficultyTabChartsTheChainTheCommandLinePrints) {
    rounds().show();
    rounds().activateWindow();
    QApplication::setActiveWindow(&rounds());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&rounds()));
    QTest::keyClick(&rounds(), Qt::Key_D, Qt::AltModifier);
    auto* page = child<DifficultyPage>("difficultyPage");
    ASSERT_EQ(child<QTabWidget>("tabs")->currentWidget(), page);

    child<QLineEdit>("hashRateSteps")->setText("1x2016,4x2016,0.5x2016");
    auto* seed = child<QLineEdit>("retargetSeed");
    seed->setText("7");
    QTest::keyClick(seed, Qt::Key_Return);

    std::string error;
    const RetargetRun cli = SimulateRetargets(7, *ParseHashRateSteps("1x2016,4x2016,0.5x2016", error));
    const std::vector<std::string> sentences = RetargetSentences(cli);
    auto* list = child<QListWidget>("retargets");
    ASSERT_EQ(list->count(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(list->item(i)->text().toStdString(), sentences[static_cast<std::size_t>(i)]);
    EXPECT_TRUE(child<QLabel>("retargetSummary")->text().startsWith("6,048 blocks in "));

    // A point a day's worth of blocks: their mean time in minutes.
    const QList<QPointF> minutes = SeriesPoints(page->blockTimeChart(), 0);
    ASSERT_EQ(minutes.size(), 6048 / 144);
    for (qsizetype p = 0; p < minutes.size(); ++p) {
        double seconds = 0;
        // Point p averages the blocks from index 144p to 144p + 143, so point 1 covers 144 to 287.
        // The 6048 blocks give 42 points.
        for (std::size_t i = static_cast<std::size_t>(p) * 144; i < static_cast<std::size_t>(p + 1) * 144; ++i)
            seconds += cli.blocks[i].seconds;
        EXPECT_NEAR(minutes[p].y(), seconds / 144 / 60, 1e-9) << "point " << p;
    }
    const QList<QPointF> target = SeriesPoints(page->blockTimeChart(), 1);
    ASSERT_EQ(target.size(), 2);
    EXPECT_EQ(target[0].y(), 10);
    EXPECT_EQ(target[1], QPointF(6048, 10));
    // The difficulty holds until each retarget, then is what that retarget set.
    const QList<QPointF> difficulty = SeriesPoints(page->difficultyChart(), 0);
    // Two points for each of three stretches of 2016 blocks make six; index 2 begins the second
    // stretch, at height 2017, and index 4 the third, at 4033.
    ASSERT_EQ(difficulty.size(), 6);
    // Heights count from 1 and the vector from 0, hence the minus one.
    for (const QPointF& p : difficulty)
        EXPECT_EQ(p.y(), cli.blocks[static_cast<std::size_t>(p.x()) - 1].difficulty) << "height " << p.x();
    EXPECT_EQ(difficulty[2], QPointF(2017, cli.retargets[0].difficulty));
    const QList<QPointF> rate = SeriesPoints(page->difficultyChart(), 1);
    ASSERT_EQ(rate.size(), 6);
    EXPECT_EQ(rate[2], QPointF(2017, 4));
    EXPECT_EQ(rate[4], QPointF(4033, 0.5));
}

// Steps that do not read: the reason under the fields, the charts and list
// of the last chain kept; a good run clears the reason.
TEST_F(RoundsWidgetTest, DifficultyTabRefusesBadStepsAndKeepsItsChart) {
    auto* page = child<DifficultyPage>("difficultyPage");
    // The tab is selected and the window shown first because isVisible() is false for a label
    // whose parents are hidden; without this, the checks on the error label would tell nothing
    // about the label itself.
    child<QTabWidget>("tabs")->setCurrentWidget(page);
    rounds().show();
    auto* list = child<QListWidget>("retargets");
    ASSERT_EQ(list->count(), 4);  // 1x4032,4x4032
    const QString first = list->item(0)->text();
    const QList<QPointF> minutes = SeriesPoints(page->blockTimeChart(), 0);
    auto* error = child<QLabel>("retargetError");
    EXPECT_FALSE(error->isVisible());

    child<QLineEdit>("hashRateSteps")->setText("4x");
    click("simulate");
    EXPECT_TRUE(error->isVisible());
    EXPECT_TRUE(error->text().startsWith("Hash rate steps: '4x' is not a step FACTORxBLOCKS"))
        << error->text().toStdString();
    EXPECT_EQ(list->count(), 4);
    EXPECT_EQ(list->item(0)->text(), first);
    EXPECT_EQ(SeriesPoints(page->blockTimeChart(), 0), minutes);

    // 1000 blocks are a readable step but end before the first retarget at 2016, so the run
    // succeeds with a single line in the list.
    child<QLineEdit>("hashRateSteps")->setText("1x1000");
    click("simulate");
    EXPECT_FALSE(error->isVisible());
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), "no retarget: fewer than 2,016 blocks");
}

// The search yields to the event loop; the rounds window does nothing per
// hash, so it plays on during a run and keeps the hash it was given.
TEST_F(RoundsWidgetTest, PlaysOnWhileTheSearchRunsAndKeepsItsHash) {
    rounds().showHash({"I am Orvantis", " 5"});
    rounds().show();
    child<QSpinBox>("pace")->setValue(20);
    click("play");
    ASSERT_TRUE(rounds().playing());
    // Turns Auto on, so that one click on Calc keeps hashing until the run is stopped.
    QTest::mouseClick(controlField("Tauto"), Qt::LeftButton);
    QWidget* calc_button = program->controlWindow().widget("CommandMain");
    QWidget* end = program->controlWindow().widget("CommandEnd");
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // Ends the run once playback has reached round 3, which can happen during the search if it
        // lets timers fire.
        if (rounds().model().round() >= 3) {
            watch.stop();
            static_cast<QPushButton*>(end)->click();  // Stop
        }
    });
    // The click on Calc is made from inside the event loop and returns when the run has ended, so
    // exit(0) comes after the stop. The watch timer is started before the click, since code after
    // it would run too late to end the search.
    QTimer::singleShot(0, [&] {
        watch.start(5);
        static_cast<QPushButton*>(calc_button)->click();
        QCoreApplication::exit(0);
    });
    QTimer guard;  // a window that never advances must fail, not hang
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(2); });
    guard.start(30000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_GT(state.nonce.whole().value_or(0), 1u);  // the run went on hashing
    EXPECT_EQ(DigestText(rounds().model().first().digest), DigestText(HashMessage("I am Orvantis5")));
    click("play");
    EXPECT_FALSE(rounds().playing());
    // The play button is a toggle: the click above stopped it, and this one starts it again so
    // that closing the window has something to stop.
    click("play");
    rounds().close();  // a closed window stops playing
    EXPECT_FALSE(rounds().playing());
}

}  // namespace
}  // namespace talvoren::forms

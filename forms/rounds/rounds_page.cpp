/*
 * Builds the page that walks through one hash: the inputs, the step controls, the padded message
 * and schedule, the round table with the explanation, the digests and the comparison. The
 * constructor runs the build methods in turn, and each fills member pointers that later steps
 * read, so their order matters. Two timers drive the page besides the buttons: typing_ waits for a
 * pause in the input, play_ ticks at the chosen pace. Several layouts are kept as members because
 * reflow turns them to fit a given width.
 */
#include "forms/rounds/rounds_page.h"

#include <QAction>
#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <algorithm>

#include "forms/gui/slide_image.h"
#include "forms/rounds/difference_chart.h"
#include "forms/rounds/explanation.h"
#include "forms/rounds/round_terms.h"
#include "forms/rounds/rounds_style.h"
#include "forms/rounds/word_table.h"

namespace talvoren::forms {
namespace {

using namespace style;
constexpr int kTypingPauseMs = 400;

// The step box reads "round 12", and after round 63 "final addition".
class StepBox : public QSpinBox {
public:
    // The last value, 64, is the final addition, so one box covers all 65 steps of a block.
    StepBox() {
        setRange(0, kFinalAddition);
        setKeyboardTracking(false);  // "20" jumps to round 20, not to 2 on the way
    }

protected:
    QString textFromValue(int v) const override {
        return v == kFinalAddition ? tr("final addition") : tr("round %1").arg(v);
    }
    // Only the digits count, so "round 12" and "12" both give 12, and a text without digits gives
    // 0. A translation of "final addition" has to begin with the translation of "final", or the
    // box could not read back its own text.
    int valueFromText(const QString& text) const override {
        if (text.startsWith(tr("final"))) return kFinalAddition;
        QString digits = text;
        digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
        return digits.toInt();
    }
    // Accepts any text. The stock check wants a plain number and would refuse the words that
    // textFromValue writes.
    QValidator::State validate(QString&, int&) const override { return QValidator::Acceptable; }
};

// The buddy ties the caption to its field for assistive technology, and a mnemonic in the caption
// would move the focus there. The field has to exist before its label is made.
QLabel* LabelFor(const QString& text, QWidget* buddy) {
    auto* label = new QLabel(text);
    label->setBuddy(buddy);
    return label;
}

// The tip serves twice, as the tool tip and as the description read out by assistive technology;
// without one, both are left as they were.
void Name(QWidget* w, const char* object, const QString& accessible, const QString& tip = {}) {
    w->setObjectName(QString::fromLatin1(object));
    w->setAccessibleName(accessible);
    if (!tip.isEmpty()) {
        w->setToolTip(tip);
        w->setAccessibleDescription(tip);
    }
}

}  // namespace

RoundsPage::RoundsPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("roundsPage"));
    setAccessibleName(tr("Rounds"));
    setAccessibleDescription(tr("One hash step by step as the engine computed it, each step explained"));

    // Built in reading order, which is the tab order.
    QLayout* inputs = buildInputs();
    QLayout* navigation = buildNavigation();
    QLayout* middle = buildTables();
    // digest_ is created by buildTables, so this row can only be put together after that call.
    auto* digests = new QHBoxLayout;
    digests->addWidget(LabelFor(tr("Digest"), digest_));
    digests->addWidget(digest_);
    digests->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(inputs);
    layout->addLayout(navigation);
    layout->addLayout(middle, 1);
    layout->addLayout(digests);
    // Creates chart_, which addSlideActions uses below.
    layout->addWidget(buildComparison());

    // Fires once for each pause; a further start while it is running begins the wait again.
    typing_.setSingleShot(true);
    typing_.setInterval(kTypingPauseMs);
    connect(&typing_, &QTimer::timeout, this, &RoundsPage::typingPaused);
    // Takes the pace from the spin box that buildNavigation made.
    play_.setInterval(pace_->value());
    connect(&play_, &QTimer::timeout, this, &RoundsPage::playStep);
    connectSteps();
    addSlideActions();
    report({});
    fitWordColumns();
    refresh();
}

// Adds an image export to the round table, the schedule and the chart. Each action hangs on the
// widget it exports and is also gathered in slide_actions_. It needs all three widgets, so it runs
// after the build methods.
void RoundsPage::addSlideActions() {
    const auto add = [this](QWidget* shown, const QString& title, const SlideSubject& subject, SlidePainter paint,
                            std::function<bool()> ready = {}) {
        QAction* action = SlideExportMenu(title, subject, std::move(paint), shown, std::move(ready))->menuAction();
        shown->addAction(action);
        slide_actions_ << action;
    };
    add(words_, tr("Export round table as image"), {tr("Round table"), QStringLiteral("round-table")},
        WidgetSlide(words_));
    add(schedule_, tr("Export schedule as image"), {tr("Message schedule"), QStringLiteral("schedule")},
        WidgetSlide(schedule_));
    // The chart paints itself into the slide's area through its own draw instead of going through
    // WidgetSlide. The extra condition reports ready only while the chart has totals.
    add(chart_, tr("Export difference chart as image"),
        {tr("Differing bits per round"), QStringLiteral("differing-bits")},
        DrawnSlide([chart = chart_](QPainter& p, const QRect& area) { chart->draw(p, area); }),
        [chart = chart_] { return chart->totals() != nullptr; });
    // With this policy Qt makes the right-click menu from the actions added to the widget, here
    // the export.
    chart_->setContextMenuPolicy(Qt::ActionsContextMenu);
}

// The padded message and schedule, the round table with the selected word's
// bits, and the explanation of the step.
QLayout* RoundsPage::buildTables() {
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Sixteen rows by four columns, filled downwards: W(t) belongs in row t % 16 of column t / 16,
    // so W(37) is in row 5 under W(32+i).
    schedule_ = WordTable(fixed, QStringLiteral("schedule"), 16, 4, 2);
    Name(schedule_, "schedule", tr("Message schedule"),
         tr("The message schedule of this block. Yellow: the word this round adds; blue: the four words it "
            "is made of; grey: words no round has used yet"));
    schedule_->setHorizontalHeaderLabels(
        {QStringLiteral("W(i)"), QStringLiteral("W(16+i)"), QStringLiteral("W(32+i)"), QStringLiteral("W(48+i)")});
    QStringList indices;
    for (int i = 0; i < 16; ++i) indices << QString::number(i);
    schedule_->setVerticalHeaderLabels(indices);
    FitRows(schedule_);

    words_ = WordTable(fixed, QStringLiteral("words"), kRoundRows, 4, 5);
    Name(words_, "words", tr("Round words"),
         tr("a..h before and after the round, the terms it computed (Σ1, Ch, T1, Σ0, Maj, T2) and the "
            "constant and schedule word it added. Blue bold: computed in this round; plain: moved "
            "over from the word before; grey: unchanged. Select a word to see its bits."));
    FitRows(words_);

    explanation_ = new QTextBrowser;
    Name(explanation_, "explanation", tr("Explanation of this step"),
         tr("Each term of this step: its formula, its values in hex and in bits, and what it does"));
    explanation_->setFont(fixed);
    // Lines break between words only: a hex word or a group of four bits is
    // never split.
    explanation_->setWordWrapMode(QTextOption::WordWrap);
    explanation_->setMinimumWidth(FieldWidth(fixed, 64));
    // Reads the table's height as it is now, so it has to stay below the lines that build and fit
    // words_.
    explanation_->setMinimumHeight(words_->height());

    bits_title_ = new QLabel(tr("Select a word to see its 32 bits"));
    bits_title_->setObjectName(QStringLiteral("bitsTitle"));
    bits_ = ReadOnlyField(fixed, QStringLiteral("bits"), tr("Bits of the selected word"),
                          tr("The selected word's bits, most significant first, in groups of four"));
    bits2_ = ReadOnlyField(fixed, QStringLiteral("bits2"), tr("Bits of the second hash's word"),
                           tr("The same word of the second hash"));
    bits_diff_ =
        ReadOnlyField(fixed, QStringLiteral("bitsDiff"), tr("Differing bits"), tr("^ under each bit that differs"));
    // 39 characters hold 32 bits in eight groups with 7 blanks between them. The three fields
    // share one width and one fixed font, so that each ^ stands right under the bit it marks.
    for (QLineEdit* e : {bits_, bits2_, bits_diff_}) e->setFixedWidth(FieldWidth(fixed, 39));
    digest_ = ReadOnlyField(fixed, QStringLiteral("digest"), tr("Digest"), tr("The digest of this hash"));
    // 64 hex digits are the 256 bits of a digest.
    digest_->setFixedWidth(FieldWidth(fixed, 64));

    auto* bits_box = new QGridLayout;
    bits_box->addWidget(bits_title_, 0, 0, 1, 2);
    bits_box->addWidget(LabelFor(tr("first"), bits_), 1, 0);
    bits_box->addWidget(bits_, 1, 1);
    bits_box->addWidget(LabelFor(tr("second"), bits2_), 2, 0);
    bits_box->addWidget(bits2_, 2, 1);
    bits_box->addWidget(LabelFor(tr("differ"), bits_diff_), 3, 0);
    bits_box->addWidget(bits_diff_, 3, 1);
    bits_box->setColumnStretch(2, 1);

    auto* left = new QVBoxLayout;
    left->addWidget(buildPadded());
    left->addWidget(LabelFor(tr("Schedule"), schedule_));
    left->addWidget(schedule_);
    // Spare height goes below the widgets, here and in the centre column, so both columns stay at
    // the top.
    left->addStretch(1);
    auto* centre = new QVBoxLayout;
    centre->addWidget(words_);
    centre->addLayout(bits_box);
    centre->addStretch(1);
    // Two nested boxes that reflow can turn one at a time: tables_ sets the schedule beside the
    // round table, and middle_ sets that pair beside the explanation, which takes the spare width.
    tables_ = new QBoxLayout(QBoxLayout::LeftToRight);
    tables_->addLayout(left);
    tables_->addLayout(centre);
    middle_ = new QBoxLayout(QBoxLayout::LeftToRight);
    middle_->addLayout(tables_);
    middle_->addWidget(explanation_, 1);
    return middle_;
}

// Starts from the widest arrangement on each call, so a page that has grown wider goes back to
// side by side. Each level keeps the changes of the levels before it: at level 2 the explanation
// is below the tables and the schedule above the round table, while the navigation is still in one
// row. If no level fits, the last one tried stays.
void RoundsPage::reflow(int width) {
    // Side by side where the width allows. On a narrower screen (a projector
    // at 1.5x), step by step: the explanation below the tables, the schedule
    // above the round table, the place above the step buttons and "Show" and
    // "Latest hash" below the nonce; the first that fits, so that the page
    // scrolls one way only; last, "Play" below the step buttons.
    const auto direction = [](bool across) { return across ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom; };
    for (int level = 0; level <= kNarrowest; ++level) {
        if (middle_->direction() != direction(level < 1)) middle_->setDirection(direction(level < 1));
        if (tables_->direction() != direction(level < 2)) tables_->setDirection(direction(level < 2));
        if (navigation_->direction() != direction(level < 3)) navigation_->setDirection(direction(level < 3));
        if (controls_->direction() != direction(level < 4)) controls_->setDirection(direction(level < 4));
        // From level 3 on, the buttons belong in row 3 of the input grid, under the second nonce,
        // and otherwise at the right end of row 0. The test looks up which cell holds them now and
        // moves them only if that is the wrong one.
        const bool below = level >= 3;
        if ((inputs_->indexOf(input_buttons_) >= 0) &&
            (below != (inputs_->itemAtPosition(3, 4) && inputs_->itemAtPosition(3, 4)->widget() == input_buttons_))) {
            // Takes the widget out of the grid without deleting it; its two buttons and their
            // connections live on.
            inputs_->removeWidget(input_buttons_);
            if (below)
                inputs_->addWidget(input_buttons_, 3, 4, 1, 3, Qt::AlignLeft);
            else
                inputs_->addWidget(input_buttons_, 0, 5, 1, 2);
        }
        // Lays the page out at once instead of at the next event, so that the minimum width read
        // next is that of this level and not of the one before.
        layout()->activate();
        if (layout()->minimumSize().width() <= width) break;
    }
}

// Makes the input widgets and their grid. The Show and Latest buttons are not kept as members, so
// they are handed to connectInputs here, while their pointers are at hand.
QLayout* RoundsPage::buildInputs() {
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    message_ = new QLineEdit;
    Name(message_, "message", tr("Message"),
         tr("The message; the nonce's digits are appended to it, as the search does. A short message is "
            "shown as you type"));
    message_->setFont(fixed);
    hex_input_ = new QCheckBox(tr("He&x bytes"));
    Name(hex_input_, "hexInput", tr("Message as hex bytes"),
         tr("Type the messages as hex bytes (pairs of digits, blanks between them allowed) instead of text"));
    nonce_ = new QLineEdit;
    Name(nonce_, "nonce", tr("Nonce"), tr("A whole number, or empty for the message alone"));
    nonce_->setFont(fixed);
    nonce_->setFixedWidth(FieldWidth(fixed, 17));
    auto* show = new QPushButton(tr("&Show"));
    Name(show, "show", tr("Show"), tr("Hash the message and nonce typed here"));
    auto* latest = new QPushButton(tr("&Latest hash"));
    Name(latest, "latest", tr("Latest hash"), tr("The message and nonce of the control form's latest hash"));

    compare_ = new QCheckBox(tr("&Compare with"));
    Name(compare_, "compare", tr("Compare with a second hash"),
         tr("Hash a second message and nonce beside the first and show which bits differ"));
    message2_ = new QLineEdit;
    Name(message2_, "message2", tr("Second message"), tr("The message of the hash to compare with"));
    message2_->setFont(fixed);
    nonce2_ = new QLineEdit;
    Name(nonce2_, "nonce2", tr("Second nonce"), tr("The nonce of the hash to compare with"));
    nonce2_->setFont(fixed);
    nonce2_->setFixedWidth(FieldWidth(fixed, 17));
    compare_button_ = new QPushButton(tr("Co&mpare"));
    Name(compare_button_, "compareButton", tr("Compare"), tr("Hash the second message and nonce and compare"));
    status_ = new QLabel;
    Name(status_, "status", tr("Input problem"));
    status_->setStyleSheet(QStringLiteral("color: #b00000"));
    // A long message wraps instead of raising the page's minimum width, which reflow measures.
    status_->setWordWrap(true);

    auto* inputs = new QGridLayout;
    inputs->addWidget(LabelFor(tr("Message"), message_), 0, 0);
    inputs->addWidget(message_, 0, 1);
    inputs->addWidget(hex_input_, 0, 2);
    inputs->addWidget(LabelFor(tr("Nonce"), nonce_), 0, 3);
    inputs->addWidget(nonce_, 0, 4);
    // Both buttons sit in a widget of their own, so that reflow can move them as one item. Without
    // margins they line up with the fields of the row.
    input_buttons_ = new QWidget;
    auto* buttons = new QHBoxLayout(input_buttons_);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(show);
    buttons->addWidget(latest);
    inputs->addWidget(input_buttons_, 0, 5, 1, 2);
    inputs_ = inputs;
    inputs->addWidget(status_, 1, 1, 1, 6);  // under the field it is about
    inputs->addWidget(compare_, 2, 0);
    inputs->addWidget(message2_, 2, 1, 1, 2);
    inputs->addWidget(LabelFor(tr("Nonce"), nonce2_), 2, 3);
    inputs->addWidget(nonce2_, 2, 4);
    inputs->addWidget(compare_button_, 2, 5);
    // The message column takes all the spare width; the nonce fields have fixed widths.
    inputs->setColumnStretch(1, 1);

    connectInputs(show, latest);
    return inputs;
}

// The first hash is shown at once by the button or Return, or after a pause in typing. The second
// has no such timer: its fields act on Return or on the Compare button.
void RoundsPage::connectInputs(QPushButton* show, QPushButton* latest) {
    connect(show, &QPushButton::clicked, this, &RoundsPage::showTyped);
    connect(message_, &QLineEdit::returnPressed, this, &RoundsPage::showTyped);
    connect(nonce_, &QLineEdit::returnPressed, this, &RoundsPage::showTyped);
    // Starting a running timer restarts it, so quick typing leads to one call of typingPaused, 400
    // ms after the last key. textEdited is silent when code sets the text, so filling the field
    // does not set the timer off.
    connect(message_, &QLineEdit::textEdited, this, [this] { typing_.start(); });
    connect(nonce_, &QLineEdit::textEdited, this, [this] { typing_.start(); });
    connect(hex_input_, &QCheckBox::toggled, this, &RoundsPage::hexToggled);
    connect(latest, &QPushButton::clicked, this, [this] {
        // latest_hash is supplied by the page's owner; while it is unset the button does nothing.
        if (latest_hash) showHash(latest_hash());
    });
    connect(compare_, &QCheckBox::toggled, this, &RoundsPage::compareToggled);
    connect(compare_button_, &QPushButton::clicked, this, &RoundsPage::compareTyped);
    connect(message2_, &QLineEdit::returnPressed, this, &RoundsPage::compareTyped);
    connect(nonce2_, &QLineEdit::returnPressed, this, &RoundsPage::compareTyped);
}

// Only makes and places the widgets. None of them is connected here; the constructor calls
// connectSteps once the whole page is built.
QLayout* RoundsPage::buildNavigation() {
    place_ = new QLabel;
    Name(place_, "place", tr("Place in the hash"));
    place_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    back_ = new QPushButton(tr("◀ &Back"));
    Name(back_, "back", tr("Back"), tr("One step back (Alt+B)"));
    round_ = new StepBox;
    Name(round_, "round", tr("Round"), tr("Jump to a round of this block, or to its final addition after round 63"));
    forward_ = new QPushButton(tr("&Forward ▶"));
    Name(forward_, "forward", tr("Forward"),
         tr("One step on; after round 63 the final addition, then the next block (Alt+F)"));
    next_block_ = new QPushButton(tr("&Next block"));
    Name(next_block_, "nextBlock", tr("Next block"), tr("Round 0 of the next 512-bit block (Alt+N)"));
    play_button_ = new QPushButton(tr("&Play"));
    Name(play_button_, "play", tr("Play"), tr("Step through the rounds at the pace set beside it (Alt+P)"));
    pace_ = new QSpinBox;
    Name(pace_, "pace", tr("Pace of play"), tr("Time between steps while playing"));
    // The lower bound keeps the play timer away from an interval of 0, at which Qt would fire it
    // on every pass of the event loop.
    pace_->setRange(20, 5000);
    pace_->setSingleStep(50);
    pace_->setValue(300);
    pace_->setSuffix(tr(" ms a step"));
    binary_ = new QCheckBox(tr("B&its"));
    Name(binary_, "binary", tr("Show words as bits"),
         tr("Show the words of the tables as bits in groups of four instead of hex"));

    auto* where = new QHBoxLayout;
    where->addWidget(place_);
    where->addStretch(1);
    auto* steps = new QHBoxLayout;
    steps->addWidget(back_);
    steps->addWidget(round_);
    steps->addWidget(forward_);
    steps->addSpacing(12);
    steps->addWidget(next_block_);
    steps->addStretch(1);
    auto* play = new QHBoxLayout;
    play->addWidget(play_button_);
    play->addWidget(pace_);
    play->addSpacing(12);
    play->addWidget(binary_);
    play->addStretch(1);
    // Two nested boxes again: controls_ holds the step and play rows, and navigation_ sets the
    // place beside them. reflow turns the outer one at level 3 and the inner one at level 4.
    controls_ = new QBoxLayout(QBoxLayout::LeftToRight);
    controls_->addLayout(steps);
    controls_->addSpacing(12);
    controls_->addLayout(play);
    navigation_ = new QBoxLayout(QBoxLayout::LeftToRight);
    // The place takes the spare width, which pushes the controls to the right while the two are
    // side by side.
    navigation_->addLayout(where, 1);
    navigation_->addLayout(controls_);
    return navigation_;
}

// Makes the view of the padded message and a legend that names its four kinds of bytes. The
// returned box has no parent yet; the layout it is added to brings it into the page.
QWidget* RoundsPage::buildPadded() {
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    auto* box = new QWidget;
    padded_ = new QPlainTextEdit;
    Name(padded_, "padded", tr("Padded message"),
         tr("The padded message as hex, 16 words to a 512-bit block, W(0) to W(15) of the block's "
            "schedule; the block shown is marked"));
    padded_->setReadOnly(true);
    padded_->setFont(fixed);
    // A line must not wrap, or the fixed height below would no longer hold the same number of
    // message lines.
    padded_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // One block in view; the view follows the block shown.
    padded_->setFixedHeight(QFontMetrics(fixed).lineSpacing() * static_cast<int>(kPaddedLines) + 12);
    padded_->setFixedWidth(FieldWidth(fixed, 49));
    // Makes rich text for the legend. The colour is asked from PartColour, not written out here,
    // so the legend follows any change made there.
    const auto swatch = [](PaddingPart p, const QString& name) {
        return QStringLiteral("<span style=\"color:%1\"><b>%2</b></span>").arg(PartColour(p).name(), name);
    };
    // The four swatches go in with one arg call, so a percent sign inside one of them is not taken
    // for the next place marker.
    auto* legend = new QLabel(
        tr("%1, %2, %3, %4. The length ends every padded message, so two messages never pad to the same "
           "blocks.")
            .arg(swatch(PaddingPart::Message, tr("message")), swatch(PaddingPart::OneBit, tr("the 1 bit (80)")),
                 swatch(PaddingPart::ZeroFill, tr("zero fill")), swatch(PaddingPart::Length, tr("64-bit length"))));
    legend->setObjectName(QStringLiteral("paddingLegend"));
    legend->setWordWrap(true);
    // padded_ got its fixed width above, so width() already gives it before the page is shown. The
    // limit makes the legend wrap instead of widening the column.
    legend->setMaximumWidth(padded_->width());
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(LabelFor(tr("Padded message"), padded_));
    layout->addWidget(padded_);
    layout->addWidget(legend);
    return box;
}

// Makes the chart and the fields for a second hash. The widgets are created here without a parent
// and join the group box through its layout.
QWidget* RoundsPage::buildComparison() {
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    comparison_ = new QGroupBox(tr("Comparison"));
    Name(comparison_, "comparison", tr("Comparison"), tr("How many bits of the two hashes differ, round by round"));
    chart_ = new DifferenceChart;
    Name(chart_, "chart", tr("Differing bits per round"),
         tr("Differing bits of a..h after each round of this block; click a bar to go to that round"));
    // The chart knows nothing of the model and only reports the round. jump stays in the current
    // block, and also leaves the final addition if that was showing; refresh then brings the page
    // to the new place.
    chart_->on_round_clicked = [this](int round) {
        model_.jump(round);
        refresh();
    };
    round_difference_ = new QLabel;
    Name(round_difference_, "roundDifference", tr("Differing bits after this round"));
    round_difference_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    digest2_ =
        ReadOnlyField(fixed, QStringLiteral("digest2"), tr("Second digest"), tr("The digest of the second hash"));
    digest_xor_ = ReadOnlyField(fixed, QStringLiteral("digestXor"), tr("Digests xor-ed"),
                                tr("The two digests xor-ed: the differing bits"));
    // The same width as the first digest's field.
    for (QLineEdit* e : {digest2_, digest_xor_}) e->setFixedWidth(FieldWidth(fixed, 64));
    digest_bits_ = new QLabel;
    Name(digest_bits_, "digestBits", tr("Differing bits of the digests"));
    digest_bits_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // The digests one above the other, so that their digits line up with the first.
    auto* second_label = LabelFor(tr("Second digest"), digest2_);
    auto* xor_label = LabelFor(tr("Xor"), digest_xor_);
    // The widgets that mean something only beside a second digest, gathered so that they can be
    // treated as one. The chart and the round's difference are not among them, so a new row for
    // the second digest belongs in this list too.
    comparison_only_ = {second_label, digest2_, xor_label, digest_xor_, digest_bits_};
    auto* digests = new QGridLayout;
    digests->addWidget(second_label, 0, 0);
    digests->addWidget(digest2_, 0, 1);
    digests->addWidget(xor_label, 1, 0);
    digests->addWidget(digest_xor_, 1, 1);
    // Below the xor rather than beside it: two 64-digit fields and a
    // sentence do not fit a projector's width side by side.
    digests->addWidget(digest_bits_, 2, 1);
    // An empty last column takes the spare width, so the captions stay next to their fields.
    digests->setColumnStretch(2, 1);
    auto* layout = new QVBoxLayout(comparison_);
    layout->addWidget(round_difference_);
    layout->addWidget(chart_);
    layout->addLayout(digests);
    return comparison_;
}

}  // namespace talvoren::forms

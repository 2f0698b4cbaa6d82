#include "forms/rounds/rounds_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>

#include "forms/rounds/difference_chart.h"
#include "hexword/hexword.h"

namespace talvoren::forms {
namespace {

const QColor kNewWord(20, 70, 170);      // computed in this round
const QColor kSameWord(140, 140, 140);   // unchanged by it
const QColor kDiffers(190, 30, 30);      // differs from the other hash
const QColor kCurrent(255, 236, 160);    // the schedule word of this round
constexpr std::size_t kPaddedLines = 4;  // a block's 16 words, four to a line
constexpr int kHeaderFields = 6;

QString Text(const HexWord& w) { return QString::fromLatin1(w.text().data(), static_cast<int>(w.text().size())); }
QString Latin1(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<int>(s.size())); }

// 32 '0'/'1' through the engine's own conversion.
QString Bits(const HexWord& w) {
    std::string bits;
    HexToBin(w.text(), bits);
    return Latin1(bits);
}

QString RowName(int row, int round) {
    static const char* const kNames[] = {"a", "b", "c", "d", "e", "f", "g", "h"};
    if (row < 8) return QString::fromLatin1(kNames[row]);
    switch (static_cast<RoundRow>(row)) {
    case RoundRow::S1: return QStringLiteral("Σ1");
    case RoundRow::Ch: return QStringLiteral("Ch");
    case RoundRow::T1: return QStringLiteral("T1");
    case RoundRow::S0: return QStringLiteral("Σ0");
    case RoundRow::Maj: return QStringLiteral("Maj");
    case RoundRow::T2: return QStringLiteral("T2");
    case RoundRow::K: return QStringLiteral("K(%1)").arg(round);
    default: return QStringLiteral("W(%1)").arg(round);
    }
}

const std::array<HexWord, 8>& WordsBefore(const BlockRecording& b, int round) {
    return round == 0 ? b.start : b.rounds[static_cast<std::size_t>(round - 1)].abcdefgh;
}

// A row's word after (or, for a..h, before) a round.
const HexWord* RowWord(const BlockRecording& b, int round, int row, bool before) {
    const RoundWords& w = b.rounds[static_cast<std::size_t>(round)];
    if (row < 8) return &(before ? WordsBefore(b, round) : w.abcdefgh)[static_cast<std::size_t>(row)];
    if (before) return nullptr;
    switch (static_cast<RoundRow>(row)) {
    case RoundRow::S1: return &w.S1;
    case RoundRow::Ch: return &w.ch;
    case RoundRow::T1: return &w.T1;
    case RoundRow::S0: return &w.S0;
    case RoundRow::Maj: return &w.maj;
    case RoundRow::T2: return &w.T2;
    case RoundRow::K: return &kRoundConstants[static_cast<std::size_t>(round)];
    default: return &b.W[static_cast<std::size_t>(round)];
    }
}

QLineEdit* ReadOnlyField(const QFont& font, const QString& name, const QString& tip) {
    auto* e = new QLineEdit;
    e->setReadOnly(true);
    e->setFont(font);
    e->setObjectName(name);
    e->setToolTip(tip);
    return e;
}

// Width for a field that shows `chars` fixed-width digits whole.
int FieldWidth(const QFont& font, int chars) { return QFontMetrics(font).horizontalAdvance(QString(chars, '0')) + 16; }

// Selected cells as text: a tab between columns, a line per row.
void CopyCells(QTableWidget* table) {
    const auto ranges = table->selectedRanges();
    if (ranges.isEmpty()) return;
    QString text;
    for (const QTableWidgetSelectionRange& range : ranges) {
        for (int r = range.topRow(); r <= range.bottomRow(); ++r) {
            QStringList cells;
            for (int c = range.leftColumn(); c <= range.rightColumn(); ++c)
                cells << (table->item(r, c) ? table->item(r, c)->text() : QString());
            text += cells.join('\t') + '\n';
        }
    }
    QApplication::clipboard()->setText(text);
}

// header_chars: the widest row name, so the table's width is known before it shows.
QTableWidget* WordTable(const QFont& font, const QString& name, int rows, int columns, int header_chars) {
    auto* t = new QTableWidget(rows, columns);
    t->setObjectName(name);
    t->setFont(font);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionMode(QAbstractItemView::ExtendedSelection);
    t->setWordWrap(false);
    t->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    t->verticalHeader()->setDefaultSectionSize(QFontMetrics(font).height() + 6);
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    t->horizontalHeader()->setDefaultSectionSize(FieldWidth(font, 9));
    t->verticalHeader()->setFixedWidth(FieldWidth(font, header_chars));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            auto* item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignCenter);
            t->setItem(r, c, item);
        }
    auto* copy = new QAction(QObject::tr("Copy"), t);
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetShortcut);
    QObject::connect(copy, &QAction::triggered, t, [t] { CopyCells(t); });
    t->addAction(copy);
    t->setContextMenuPolicy(Qt::ActionsContextMenu);
    return t;
}

// The table's height for all of its rows, with no scrolling.
void FitRows(QTableWidget* t) {
    int h = t->horizontalHeader()->sizeHint().height() + 2 * t->frameWidth();
    for (int r = 0; r < t->rowCount(); ++r) h += t->rowHeight(r);
    t->setFixedHeight(h);
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void FitColumns(QTableWidget* t) {
    int w = (t->verticalHeader()->isHidden() ? 0 : t->verticalHeader()->width()) + 2 * t->frameWidth();
    for (int c = 0; c < t->columnCount(); ++c)
        if (!t->isColumnHidden(c)) w += t->columnWidth(c);
    t->setFixedWidth(w);
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// A tab's page scrolls on a screen too small for it.
QScrollArea* Scrolled(QWidget* page) {
    auto* area = new QScrollArea;
    area->setWidget(page);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    return area;
}

void SetWord(QTableWidgetItem* item, const QString& text, bool bold, const QColor& colour, const QString& tip = {}) {
    item->setText(text);
    QFont f = item->font();
    f.setBold(bold);
    item->setFont(f);
    if (colour.isValid())
        item->setForeground(colour);
    else
        item->setData(Qt::ForegroundRole, QVariant());
    item->setToolTip(tip);
}

}  // namespace

RoundsWindow::RoundsWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(tr("Rounds"));
    setObjectName(QStringLiteral("RoundsWindow"));
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);

    message_ = new QLineEdit;
    message_->setObjectName(QStringLiteral("message"));
    message_->setFont(fixed);
    message_->setToolTip(tr("The message; the nonce's digits are appended to it, as the search does"));
    nonce_ = new QLineEdit;
    nonce_->setObjectName(QStringLiteral("nonce"));
    nonce_->setFont(fixed);
    nonce_->setFixedWidth(FieldWidth(fixed, 17));
    nonce_->setToolTip(tr("A whole number, or empty for the message alone"));
    auto* show = new QPushButton(tr("&Show"));
    show->setObjectName(QStringLiteral("show"));
    show->setToolTip(tr("Hash the message and nonce typed here"));
    auto* latest = new QPushButton(tr("&Latest hash"));
    latest->setObjectName(QStringLiteral("latest"));
    latest->setToolTip(tr("The message and nonce of the control form's latest hash"));

    compare_ = new QCheckBox(tr("&Compare with"));
    compare_->setObjectName(QStringLiteral("compare"));
    compare_->setToolTip(tr("Hash a second message and nonce beside the first and show which bits differ"));
    message2_ = new QLineEdit;
    message2_->setObjectName(QStringLiteral("message2"));
    message2_->setFont(fixed);
    nonce2_ = new QLineEdit;
    nonce2_->setObjectName(QStringLiteral("nonce2"));
    nonce2_->setFont(fixed);
    nonce2_->setFixedWidth(FieldWidth(fixed, 17));
    compare_button_ = new QPushButton(tr("Co&mpare"));
    compare_button_->setObjectName(QStringLiteral("compareButton"));
    status_ = new QLabel;
    status_->setObjectName(QStringLiteral("status"));
    status_->setStyleSheet(QStringLiteral("color: #b00000"));

    auto* inputs = new QGridLayout;
    inputs->addWidget(new QLabel(tr("Message")), 0, 0);
    inputs->addWidget(message_, 0, 1);
    inputs->addWidget(new QLabel(tr("Nonce")), 0, 2);
    inputs->addWidget(nonce_, 0, 3);
    inputs->addWidget(show, 0, 4);
    inputs->addWidget(latest, 0, 5);
    inputs->addWidget(compare_, 1, 0);
    inputs->addWidget(message2_, 1, 1);
    inputs->addWidget(new QLabel(tr("Nonce")), 1, 2);
    inputs->addWidget(nonce2_, 1, 3);
    inputs->addWidget(compare_button_, 1, 4);
    inputs->addWidget(status_, 2, 0, 1, 6);
    inputs->setColumnStretch(1, 1);

    tabs_ = new QTabWidget;
    tabs_->setObjectName(QStringLiteral("tabs"));
    tabs_->addTab(buildRoundsTab(), tr("&Rounds"));
    tabs_->addTab(buildBlockTab(), tr("Block chec&k"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(inputs);
    layout->addWidget(tabs_, 1);

    connect(show, &QPushButton::clicked, this, &RoundsWindow::showTyped);
    connect(message_, &QLineEdit::returnPressed, this, &RoundsWindow::showTyped);
    connect(nonce_, &QLineEdit::returnPressed, this, &RoundsWindow::showTyped);
    connect(latest, &QPushButton::clicked, this, &RoundsWindow::latestClicked);
    connect(compare_, &QCheckBox::toggled, this, &RoundsWindow::compareToggled);
    connect(compare_button_, &QPushButton::clicked, this, &RoundsWindow::compareTyped);
    connect(message2_, &QLineEdit::returnPressed, this, &RoundsWindow::compareTyped);
    connect(nonce2_, &QLineEdit::returnPressed, this, &RoundsWindow::compareTyped);

    play_.setInterval(pace_->value());
    connect(&play_, &QTimer::timeout, this, &RoundsWindow::playStep);

    report({});
    checkBlock(true);
    refresh();
    fitToPage();
}

void RoundsWindow::fitToPage() {
    // A scroll area hints at a modest size; grow the window to show the whole
    // rounds page without scrolling, as far as the screen allows.
    auto* area = static_cast<QScrollArea*>(tabs_->widget(0));
    const QSize missing = (area->widget()->sizeHint() - area->sizeHint()).expandedTo(QSize(0, 0));
    QSize want = (sizeHint() + missing + QSize(8, 8)).expandedTo(size());
    if (const QScreen* s = screen()) want = want.boundedTo(s->availableGeometry().size() - QSize(40, 60));
    resize(want);
}

QWidget* RoundsWindow::buildRoundsTab() {
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    auto* tab = new QWidget;

    place_ = new QLabel;
    place_->setObjectName(QStringLiteral("place"));
    place_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    back_ = new QPushButton(tr("◀ &Back"));
    back_->setObjectName(QStringLiteral("back"));
    back_->setToolTip(tr("One round back (Alt+B)"));
    round_ = new QSpinBox;
    round_->setObjectName(QStringLiteral("round"));
    round_->setRange(0, kRounds - 1);
    round_->setPrefix(tr("round "));
    round_->setToolTip(tr("Jump to a round of this block"));
    forward_ = new QPushButton(tr("&Forward ▶"));
    forward_->setObjectName(QStringLiteral("forward"));
    forward_->setToolTip(tr("One round on; after round 63 into the next block (Alt+F)"));
    next_block_ = new QPushButton(tr("&Next block"));
    next_block_->setObjectName(QStringLiteral("nextBlock"));
    next_block_->setToolTip(tr("Round 0 of the next 512-bit block (Alt+N)"));
    play_button_ = new QPushButton(tr("&Play"));
    play_button_->setObjectName(QStringLiteral("play"));
    play_button_->setToolTip(tr("Step through the rounds at the pace set beside it (Alt+P)"));
    pace_ = new QSpinBox;
    pace_->setObjectName(QStringLiteral("pace"));
    pace_->setRange(20, 5000);
    pace_->setSingleStep(50);
    pace_->setValue(300);
    pace_->setSuffix(tr(" ms a round"));
    pace_->setToolTip(tr("Time between rounds while playing"));

    auto* nav = new QHBoxLayout;
    nav->addWidget(place_);
    nav->addStretch(1);
    nav->addWidget(back_);
    nav->addWidget(round_);
    nav->addWidget(forward_);
    nav->addSpacing(12);
    nav->addWidget(next_block_);
    nav->addSpacing(12);
    nav->addWidget(play_button_);
    nav->addWidget(pace_);

    padded_ = new QPlainTextEdit;
    padded_->setObjectName(QStringLiteral("padded"));
    padded_->setReadOnly(true);
    padded_->setFont(fixed);
    padded_->setLineWrapMode(QPlainTextEdit::NoWrap);
    padded_->setToolTip(
        tr("The padded message as hex, 16 words to a 512-bit block, W(0) to W(15) of the block's "
           "schedule; the block shown is marked"));
    // One block in view; the view follows the block shown.
    padded_->setFixedHeight(QFontMetrics(fixed).lineSpacing() * static_cast<int>(kPaddedLines) + 12);

    schedule_ = WordTable(fixed, QStringLiteral("schedule"), 16, 4, 2);
    schedule_->setHorizontalHeaderLabels(
        {QStringLiteral("W(i)"), QStringLiteral("W(16+i)"), QStringLiteral("W(32+i)"), QStringLiteral("W(48+i)")});
    QStringList indices;
    for (int i = 0; i < 16; ++i) indices << QString::number(i);
    schedule_->setVerticalHeaderLabels(indices);
    schedule_->setToolTip(tr("The message schedule of this block; the word this round adds is marked"));
    FitRows(schedule_);
    FitColumns(schedule_);
    padded_->setFixedWidth(schedule_->width());

    words_ = WordTable(fixed, QStringLiteral("words"), kRoundRows, 4, 5);
    words_->horizontalHeader()->resizeSection(static_cast<int>(RoundColumn::Differing), FieldWidth(fixed, 12));
    FitRows(words_);
    words_->setToolTip(
        tr("a..h before and after the round, the terms it computed (Σ1, Ch, T1, Σ0, Maj, T2) and the "
           "constant and schedule word it added. Blue bold: computed in this round; plain: moved "
           "over from the word before; grey: unchanged. Select a word to see its bits."));

    bits_title_ = new QLabel(tr("Select a word to see its 32 bits"));
    bits_title_->setObjectName(QStringLiteral("bitsTitle"));
    bits_ = ReadOnlyField(fixed, QStringLiteral("bits"), tr("The selected word's bits, most significant first"));
    bits2_ = ReadOnlyField(fixed, QStringLiteral("bits2"), tr("The same word of the second hash"));
    bits_diff_ = ReadOnlyField(fixed, QStringLiteral("bitsDiff"), tr("^ under each bit that differs"));
    for (QLineEdit* e : {bits_, bits2_, bits_diff_}) e->setFixedWidth(FieldWidth(fixed, 32));
    digest_ = ReadOnlyField(fixed, QStringLiteral("digest"), tr("The digest of this hash"));
    digest_->setFixedWidth(FieldWidth(fixed, 64));

    auto* bits_box = new QGridLayout;
    bits_box->addWidget(bits_title_, 0, 0, 1, 2);
    bits_box->addWidget(new QLabel(tr("first")), 1, 0);
    bits_box->addWidget(bits_, 1, 1);
    bits_box->addWidget(new QLabel(tr("second")), 2, 0);
    bits_box->addWidget(bits2_, 2, 1);
    bits_box->addWidget(new QLabel(tr("differ")), 3, 0);
    bits_box->addWidget(bits_diff_, 3, 1);
    bits_box->setColumnStretch(2, 1);

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(tr("Padded message")));
    left->addWidget(padded_);
    left->addWidget(new QLabel(tr("Schedule")));
    left->addWidget(schedule_);
    left->addStretch(1);

    auto* right = new QVBoxLayout;
    right->addWidget(words_);
    right->addLayout(bits_box);
    right->addStretch(1);

    auto* middle = new QHBoxLayout;
    middle->addLayout(left);
    middle->addSpacing(12);
    middle->addLayout(right);
    middle->addStretch(1);

    comparison_ = new QGroupBox(tr("Comparison"));
    comparison_->setObjectName(QStringLiteral("comparison"));
    chart_ = new DifferenceChart;
    chart_->setObjectName(QStringLiteral("chart"));
    chart_->on_round_clicked = [this](int round) {
        model_.jump(round);
        refresh();
    };
    round_difference_ = new QLabel;
    round_difference_->setObjectName(QStringLiteral("roundDifference"));
    round_difference_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    digest2_ = ReadOnlyField(fixed, QStringLiteral("digest2"), tr("The digest of the second hash"));
    digest_xor_ = ReadOnlyField(fixed, QStringLiteral("digestXor"), tr("The two digests xor-ed: the differing bits"));
    for (QLineEdit* e : {digest2_, digest_xor_}) e->setFixedWidth(FieldWidth(fixed, 64));
    digest_bits_ = new QLabel;
    digest_bits_->setObjectName(QStringLiteral("digestBits"));
    digest_bits_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* comparison_layout = new QVBoxLayout(comparison_);
    comparison_layout->addWidget(round_difference_);
    comparison_layout->addWidget(chart_);

    // The digests one above the other, so that their digits line up.
    auto* second_label = new QLabel(tr("Second digest"));
    auto* xor_label = new QLabel(tr("Xor"));
    comparison_only_ = {second_label, digest2_, xor_label, digest_xor_, digest_bits_};
    auto* digests = new QGridLayout;
    digests->addWidget(new QLabel(tr("Digest")), 0, 0);
    digests->addWidget(digest_, 0, 1);
    digests->addWidget(second_label, 1, 0);
    digests->addWidget(digest2_, 1, 1);
    digests->addWidget(xor_label, 2, 0);
    digests->addWidget(digest_xor_, 2, 1);
    digests->addWidget(digest_bits_, 2, 2);
    digests->setColumnStretch(3, 1);

    auto* layout = new QVBoxLayout(tab);
    layout->addLayout(nav);
    layout->addLayout(middle);
    layout->addLayout(digests);
    layout->addWidget(comparison_);
    layout->addStretch(1);

    connect(back_, &QPushButton::clicked, this, [this] {
        model_.back();
        refresh();
    });
    connect(forward_, &QPushButton::clicked, this, [this] {
        model_.forward();
        refresh();
    });
    connect(next_block_, &QPushButton::clicked, this, [this] {
        model_.nextBlock();
        refresh();
    });
    connect(round_, &QSpinBox::valueChanged, this, [this](int round) {
        if (refreshing_) return;
        model_.jump(round);
        refresh();
    });
    connect(play_button_, &QPushButton::clicked, this, &RoundsWindow::togglePlay);
    connect(pace_, &QSpinBox::valueChanged, this, [this](int ms) { play_.setInterval(ms); });
    connect(words_, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
        if (row < 0) return;
        picked_ = Picked::Round;
        picked_row_ = row;
        picked_column_ = column;
        refreshBits();
    });
    connect(schedule_, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
        if (row < 0) return;
        picked_ = Picked::Schedule;
        picked_w_ = column * 16 + row;
        refreshBits();
    });
    return Scrolled(tab);
}

QWidget* RoundsWindow::buildBlockTab() {
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    auto* tab = new QWidget;

    header_ = new QLineEdit;
    header_->setObjectName(QStringLiteral("header"));
    header_->setFont(fixed);
    header_->setPlaceholderText(tr("152 hex digits with a nonce, or 160 ending in the nonce; empty: block 277316"));
    header_->setToolTip(
        tr("Version least significant byte first; previous hash, merkle root, time and bits most "
           "significant first"));
    header_nonce_ = new QLineEdit;
    header_nonce_->setObjectName(QStringLiteral("headerNonce"));
    header_nonce_->setFont(fixed);
    header_nonce_->setFixedWidth(FieldWidth(fixed, 12));
    header_nonce_->setToolTip(tr("The nonce as a decimal number, 0 to 4294967295"));
    auto* check = new QPushButton(tr("C&heck"));
    check->setObjectName(QStringLiteral("check"));
    auto* reference = new QPushButton(tr("Reference &block"));
    reference->setObjectName(QStringLiteral("reference"));
    reference->setToolTip(tr("Block 277316 with its own nonce"));

    auto* input = new QHBoxLayout;
    input->addWidget(new QLabel(tr("Header")));
    input->addWidget(header_, 1);
    input->addWidget(new QLabel(tr("Nonce")));
    input->addWidget(header_nonce_);
    input->addWidget(check);
    input->addWidget(reference);

    // Each field as given, and below it as hashed, the way talvoren-cli block prints them.
    fields_ = WordTable(fixed, QStringLiteral("fields"), 2 * kHeaderFields, 2, 1);
    fields_->setHorizontalHeaderLabels({tr("field"), tr("value")});
    fields_->verticalHeader()->hide();
    fields_->horizontalHeader()->resizeSection(0, FieldWidth(fixed, 20));
    fields_->horizontalHeader()->resizeSection(1, FieldWidth(fixed, 64));
    for (int r = 0; r < fields_->rowCount(); ++r)
        for (int c = 0; c < 2; ++c) fields_->item(r, c)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    FitRows(fields_);
    FitColumns(fields_);

    header_bytes_ = new QPlainTextEdit;
    header_bytes_->setObjectName(QStringLiteral("headerBytes"));
    header_bytes_->setReadOnly(true);
    header_bytes_->setFont(fixed);
    header_bytes_->setLineWrapMode(QPlainTextEdit::NoWrap);
    header_bytes_->setFixedHeight(QFontMetrics(fixed).lineSpacing() * 2 + 14);
    header_bytes_->setFixedWidth(FieldWidth(fixed, 80) + 8);
    header_bytes_->setToolTip(tr("The 80 bytes hashed, 40 to a line"));
    first_digest_ = ReadOnlyField(fixed, QStringLiteral("firstDigest"), tr("SHA-256 of the 80 bytes"));
    second_digest_ = ReadOnlyField(fixed, QStringLiteral("secondDigest"), tr("SHA-256 of the first digest's 32 bytes"));
    block_hash_ = ReadOnlyField(fixed, QStringLiteral("blockHash"),
                                tr("The second digest with its bytes reversed, as block explorers show it"));
    target_ = ReadOnlyField(fixed, QStringLiteral("target"), tr("The target of the bits field"));
    for (QLineEdit* e : {first_digest_, second_digest_, block_hash_, target_}) e->setFixedWidth(FieldWidth(fixed, 64));
    zero_bits_ =
        ReadOnlyField(fixed, QStringLiteral("zeroBits"), tr("Zero bits before the block hash's first one bit"));
    zero_bits_->setFixedWidth(FieldWidth(fixed, 6));
    verdict_ = new QLabel;
    verdict_->setObjectName(QStringLiteral("verdict"));
    verdict_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont bold = verdict_->font();
    bold.setBold(true);
    verdict_->setFont(bold);

    auto* results = new QGridLayout;
    int row = 0;
    const auto add = [&](const QString& label, QWidget* w) {
        results->addWidget(new QLabel(label), row, 0, Qt::AlignTop);
        results->addWidget(w, row++, 1, Qt::AlignLeft);
    };
    add(tr("Header bytes"), header_bytes_);
    add(tr("First digest"), first_digest_);
    add(tr("Second digest"), second_digest_);
    add(tr("Block hash"), block_hash_);
    add(tr("Target"), target_);
    add(tr("Leading zero bits"), zero_bits_);
    add(tr("Verdict"), verdict_);
    results->setColumnStretch(2, 1);

    auto* layout = new QVBoxLayout(tab);
    layout->addLayout(input);
    layout->addWidget(fields_);
    layout->addLayout(results);
    layout->addStretch(1);

    connect(check, &QPushButton::clicked, this, [this] { checkBlock(false); });
    connect(header_, &QLineEdit::returnPressed, this, [this] { checkBlock(false); });
    connect(header_nonce_, &QLineEdit::returnPressed, this, [this] { checkBlock(false); });
    connect(reference, &QPushButton::clicked, this, [this] { checkBlock(true); });
    return Scrolled(tab);
}

void RoundsWindow::report(const QString& text) {
    status_->setText(text);
    status_->setVisible(!text.isEmpty());
}

std::optional<HashSource> RoundsWindow::typedSource(QLineEdit* message, QLineEdit* nonce) {
    const QString text = message->text();
    if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 0xff; })) {
        report(tr("Only characters of the Latin-1 set (codes 0 to 255) can be hashed, as in the control form."));
        return std::nullopt;
    }
    const QByteArray nonce_bytes = nonce->text().toLatin1();
    const std::optional<std::string> nonce_text =
        NonceTextOf(std::string_view(nonce_bytes.constData(), static_cast<std::size_t>(nonce_bytes.size())));
    if (!nonce_text) {
        report(tr("The nonce must be a whole number from 0 to 9007199254740992, or empty for the message alone."));
        return std::nullopt;
    }
    const QByteArray bytes = text.toLatin1();
    return HashSource{std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())), *nonce_text};
}

void RoundsWindow::showHash(const HashSource& source) {
    message_->setText(Latin1(source.message));
    const std::size_t digits = source.nonce_text.find_first_not_of(' ');
    nonce_->setText(digits == std::string::npos ? QString() : Latin1(source.nonce_text.substr(digits)));
    report({});
    model_.show(source);
    if (compare_->isChecked()) {
        if (const auto second = typedSource(message2_, nonce2_)) model_.compareWith(*second);
    }
    tabs_->setCurrentIndex(0);
    refreshPadded();
    refresh();
}

void RoundsWindow::showTyped() {
    if (const auto source = typedSource(message_, nonce_)) showHash(*source);
}

void RoundsWindow::latestClicked() {
    if (latest_hash) showHash(latest_hash());
}

void RoundsWindow::compareToggled(bool on) {
    if (!on) {
        model_.stopComparing();
        report({});
        refresh();
        return;
    }
    if (message2_->text().isEmpty() && nonce2_->text().isEmpty()) {
        // The classic look at the avalanche: the same message, the next nonce.
        message2_->setText(message_->text());
        bool ok = false;
        const qulonglong nonce = nonce_->text().trimmed().toULongLong(&ok);
        nonce2_->setText(QString::number(ok ? nonce + 1 : 0));
    }
    compareTyped();
    fitToPage();
}

void RoundsWindow::compareTyped() {
    if (!compare_->isChecked()) {
        compare_->setChecked(true);  // runs compareToggled, which compares
        return;
    }
    const auto second = typedSource(message2_, nonce2_);
    if (!second) return;
    report({});
    model_.compareWith(*second);
    refresh();
}

void RoundsWindow::togglePlay() {
    if (play_.isActive()) {
        play_.stop();
    } else if (model_.hasHash()) {
        if (model_.atEnd()) model_.nextBlock();  // from the last round, play from the start
        play_.start();
    }
    refresh();
}

void RoundsWindow::hideEvent(QHideEvent* event) {
    // Nobody watches a hidden window play.
    play_.stop();
    refresh();
    QWidget::hideEvent(event);
}

void RoundsWindow::playStep() {
    if (!model_.forward()) play_.stop();
    if (model_.atEnd()) play_.stop();
    refresh();
}

void RoundsWindow::refreshPadded() {
    QString text;
    if (model_.hasHash()) {
        const HashRecording& h = model_.first();
        for (std::size_t b = 0; b < h.blocks.size(); ++b) {
            const std::string& d = h.blocks[b].digits;
            for (std::size_t line = 0; line < kPaddedLines; ++line) {
                text += line == 0 ? QStringLiteral("block %1 ").arg(b + 1, -4) : QString(10, ' ');
                for (std::size_t w = 0; w < 4; ++w) text += Latin1(d.substr(32 * line + 8 * w, 8)) + (w < 3 ? " " : "");
                text += '\n';
            }
        }
        if (h.block_count > h.blocks.size())
            text += tr("%1 blocks in all; the first %2 are kept").arg(h.block_count).arg(h.blocks.size());
    }
    padded_->setPlainText(text.trimmed());
}

void RoundsWindow::refresh() {
    refreshing_ = true;
    const bool has = model_.hasHash();
    for (QWidget* w : {static_cast<QWidget*>(back_), static_cast<QWidget*>(forward_), static_cast<QWidget*>(round_),
                       static_cast<QWidget*>(next_block_), static_cast<QWidget*>(play_button_)})
        w->setEnabled(has);
    play_button_->setText(play_.isActive() ? tr("&Pause") : tr("&Play"));
    const RoundsModel& m = model_;
    const BlockRecording* second = m.secondBlock();
    words_->setColumnHidden(static_cast<int>(RoundColumn::Second), m.second() == nullptr);
    words_->setColumnHidden(static_cast<int>(RoundColumn::Differing), m.second() == nullptr);
    FitColumns(words_);
    comparison_->setVisible(m.second() != nullptr);
    for (QWidget* w : comparison_only_) w->setVisible(m.second() != nullptr);
    if (!has) {
        place_->setText(tr("No hash yet: type a message, or Ctrl+I on the control form"));
        refreshing_ = false;
        return;
    }
    const int r = m.round();
    const BlockRecording& b = m.currentBlock();
    place_->setText(tr("Block %1 of %2, round %3").arg(m.block() + 1).arg(m.blockCount()).arg(r));
    round_->setValue(r);
    back_->setEnabled(!(m.block() == 0 && r == 0));
    forward_->setEnabled(!m.atEnd());
    next_block_->setEnabled(m.blockCount() > 1);

    words_->setHorizontalHeaderLabels({tr("before"), tr("after %1").arg(r), tr("second"), tr("bits differ")});
    QStringList names;
    for (int row = 0; row < kRoundRows; ++row) names << RowName(row, r);
    words_->setVerticalHeaderLabels(names);
    const auto changes = m.changes();
    static const char* const kNames = "abcdefgh";
    for (int row = 0; row < kRoundRows; ++row) {
        const HexWord* before = RowWord(b, r, row, true);
        SetWord(words_->item(row, 0), before ? Text(*before) : QString(), false, kSameWord);
        const HexWord& after = *RowWord(b, r, row, false);
        if (row < 8) {
            const WordChange c = changes[static_cast<std::size_t>(row)];
            const QString tip = c == WordChange::New     ? tr("computed in this round")
                                : c == WordChange::Moved ? tr("%1 before this round").arg(QChar(kNames[row - 1]))
                                                         : tr("unchanged");
            SetWord(words_->item(row, 1), Text(after), c == WordChange::New,
                    c == WordChange::New    ? kNewWord
                    : c == WordChange::Same ? kSameWord
                                            : QColor(),
                    tip);
        } else {
            SetWord(words_->item(row, 1), Text(after), row < static_cast<int>(RoundRow::K), QColor());
        }
        const HexWord* other = second ? RowWord(*second, r, row, false) : nullptr;
        const int differing = other ? DifferingBits(after, *other) : 0;
        SetWord(words_->item(row, 2), other ? Text(*other) : QString(), differing > 0,
                differing > 0 ? kDiffers : QColor());
        SetWord(words_->item(row, 3), other ? QString::number(differing) : QString(), false,
                differing > 0 ? kDiffers : kSameWord);
    }

    for (int i = 0; i < kRounds; ++i) {
        QTableWidgetItem* item = schedule_->item(i % 16, i / 16);
        const HexWord& w = b.W[static_cast<std::size_t>(i)];
        const HexWord* other = second ? &second->W[static_cast<std::size_t>(i)] : nullptr;
        const bool differs = other && !(*other == w);
        SetWord(item, Text(w), i == r, differs ? kDiffers : QColor(),
                differs ? tr("W(%1); differs from the second hash's in %2 bits").arg(i).arg(DifferingBits(w, *other))
                        : tr("W(%1)").arg(i));
        item->setBackground(i == r ? QBrush(kCurrent) : QBrush());
    }

    QList<QTextEdit::ExtraSelection> marks;
    QTextEdit::ExtraSelection mark;
    mark.format.setBackground(kCurrent);
    mark.format.setProperty(QTextFormat::FullWidthSelection, true);
    for (std::size_t line = 0; line < kPaddedLines; ++line) {
        mark.cursor =
            QTextCursor(padded_->document()->findBlockByNumber(static_cast<int>(kPaddedLines * m.block() + line)));
        marks << mark;
    }
    padded_->setExtraSelections(marks);
    if (!marks.isEmpty()) {
        // Show the whole block: its last line first, then its first.
        padded_->setTextCursor(marks.back().cursor);
        padded_->ensureCursorVisible();
        padded_->setTextCursor(marks.front().cursor);
        padded_->ensureCursorVisible();
    }

    digest_->setText(Latin1(DigestText(m.first().digest)));
    if (const HashRecording* s = m.second()) {
        chart_->setDifferences(m.blockDifferences(), r);
        if (const auto d = m.difference())
            round_difference_->setText(tr("After round %1: %2 of 256 bits of a..h differ").arg(r).arg(d->total));
        else
            round_difference_->setText(tr("The second hash has no block %1").arg(m.block() + 1));
        digest2_->setText(Latin1(DigestText(s->digest)));
        Digest x;
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] = HexWord::from_value(m.first().digest[i].value() ^ s->digest[i].value());
        digest_xor_->setText(Latin1(DigestText(x)));
        digest_bits_->setText(tr("The digests differ in %1 of 256 bits").arg(*m.digestDifference()));
    }
    refreshBits();
    refreshing_ = false;
}

void RoundsWindow::refreshBits() {
    const HexWord* first = nullptr;
    const HexWord* second = nullptr;
    QString title;
    if (model_.hasHash() && picked_ != Picked::None) {
        const BlockRecording& b = model_.currentBlock();
        const BlockRecording* sb = model_.secondBlock();
        const int r = model_.round();
        if (picked_ == Picked::Round) {
            const bool before = picked_column_ == static_cast<int>(RoundColumn::Before);
            first = RowWord(b, r, picked_row_, before);
            second = sb ? RowWord(*sb, r, picked_row_, before) : nullptr;
            title = tr("%1 %2 round %3").arg(RowName(picked_row_, r), before ? tr("before") : tr("after")).arg(r);
            if (picked_row_ >= static_cast<int>(RoundRow::S1))
                title = tr("%1 of round %2").arg(RowName(picked_row_, r)).arg(r);
        } else {
            first = &b.W[static_cast<std::size_t>(picked_w_)];
            second = sb ? &sb->W[static_cast<std::size_t>(picked_w_)] : nullptr;
            title = tr("W(%1) of block %2").arg(picked_w_).arg(model_.block() + 1);
        }
    }
    if (!first) {
        bits_title_->setText(tr("Select a word to see its 32 bits"));
        for (QLineEdit* e : {bits_, bits2_, bits_diff_}) e->clear();
        return;
    }
    bits_title_->setText(tr("Bits of %1").arg(title));
    const QString bits = Bits(*first);
    bits_->setText(bits);
    if (second) {
        const QString bits2 = Bits(*second);
        QString marks(32, ' ');
        for (int i = 0; i < 32; ++i)
            if (bits[i] != bits2[i]) marks[i] = '^';
        bits2_->setText(bits2);
        bits_diff_->setText(marks);
    } else {
        bits2_->clear();
        bits_diff_->clear();
    }
}

QString RoundsWindow::cellText(RoundRow row, RoundColumn column) const {
    const QTableWidgetItem* item = words_->item(static_cast<int>(row), static_cast<int>(column));
    return item ? item->text() : QString();
}

void RoundsWindow::checkBlock(bool reference) {
    BlockCheckResult r;
    const QByteArray nonce = header_nonce_->text().trimmed().toLatin1();
    const std::optional<std::string_view> nonce_view =
        nonce.isEmpty() ? std::nullopt
                        : std::optional<std::string_view>(
                              std::string_view(nonce.constData(), static_cast<std::size_t>(nonce.size())));
    const QByteArray header = header_->text().trimmed().toLatin1();
    if (reference) {
        header_->clear();
        header_nonce_->clear();
        r = CheckReferenceBlock();
    } else if (header.isEmpty()) {
        r = nonce_view ? CheckReferenceBlock(*nonce_view) : CheckReferenceBlock();
    } else {
        r = CheckBlock(std::string_view(header.constData(), static_cast<std::size_t>(header.size())), nonce_view);
    }
    showBlockCheck(r);
}

void RoundsWindow::showBlockCheck(const BlockCheckResult& r) {
    for (int row = 0; row < kHeaderFields; ++row) {
        const HeaderField* f =
            r.decoded && row < static_cast<int>(r.fields.size()) ? &r.fields[static_cast<std::size_t>(row)] : nullptr;
        fields_->item(2 * row, 0)->setText(f ? Latin1(f->name) : QString());
        fields_->item(2 * row, 1)->setText(f ? Latin1(f->text) : QString());
        fields_->item(2 * row + 1, 0)->setText(f ? tr("  as hashed") : QString());
        fields_->item(2 * row + 1, 1)->setText(f ? Latin1(f->bytes) : QString());
    }
    const QString bytes = Latin1(r.header_bytes);
    header_bytes_->setPlainText(bytes.size() > 80 ? bytes.left(80) + '\n' + bytes.mid(80) : bytes);
    first_digest_->setText(Latin1(r.first_digest));
    second_digest_->setText(Latin1(r.second_digest));
    block_hash_->setText(Latin1(r.block_hash));
    target_->setText(r.decoded && r.target.empty() ? tr("none") : Latin1(r.target));
    zero_bits_->setText(r.decoded ? QString::number(r.leading_zero_bits) : QString());
    verdict_->setText(Latin1(r.reason));
    verdict_->setStyleSheet(r.valid ? QStringLiteral("color: #107010") : QStringLiteral("color: #b00000"));
}

}  // namespace talvoren::forms

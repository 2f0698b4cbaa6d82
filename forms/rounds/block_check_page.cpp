/*
 * Turns a typed header and nonce into a BlockCheckResult and spreads it over read-only widgets.
 * The buttons and the Return key lead to checkBlock, which picks what to check, has showBlockCheck
 * write the result and then passes it to the mine section. That section sends a found block back
 * through a callback straight to showBlockCheck, so both ways share one display routine.
 * buildResults creates the widgets that showBlockCheck writes to, so it has to run before the
 * first check. Mining rates are measured once per process and reused for the time estimates.
 */
#include "forms/rounds/block_check_page.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>
#include <string>
#include <thread>

#include "block_header/difficulty.h"
#include "engine/mining.h"
#include "forms/rounds/mine_section.h"
#include "forms/rounds/word_table.h"

namespace talvoren::forms {
namespace {

// FieldsTable makes two table rows for each of these and showBlockCheck fills them in pairs, so
// both must use the same count.
constexpr int kHeaderFields = 6;

QLabel* LabelFor(const QString& text, QWidget* buddy) {
    auto* label = new QLabel(text);
    label->setBuddy(buddy);
    return label;
}

// Each field as given, and below it as hashed, the way talvoren-cli block prints them.
QTableWidget* FieldsTable(const QFont& fixed) {
    // The field with index n takes row 2n as given and row 2n + 1 as hashed: twelve rows for six
    // fields.
    auto* fields = WordTable(fixed, QStringLiteral("fields"), 2 * kHeaderFields, 2, 1);
    fields->setAccessibleName(BlockCheckPage::tr("Header fields"));
    fields->setAccessibleDescription(BlockCheckPage::tr("Each field of the header as given, and below it as hashed"));
    fields->setHorizontalHeaderLabels({BlockCheckPage::tr("field"), BlockCheckPage::tr("value")});
    fields->verticalHeader()->hide();
    fields->horizontalHeader()->resizeSection(0, FieldWidth(fixed, 20));
    fields->horizontalHeader()->resizeSection(1, FieldWidth(fixed, 64));
    // Items are used here and in showBlockCheck without a null check, so WordTable has to have put
    // an item in each cell.
    for (int r = 0; r < fields->rowCount(); ++r)
        for (int c = 0; c < 2; ++c) fields->item(r, c)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    FitRows(fields);
    FitColumns(fields);
    return fields;
}

// This machine's mining rate on one core and on every core, measured once
// (a tenth of a second each) when a check first needs it.
struct MiningRates {
    // The rates come from MeasureMiningRate and are rounded only when they are shown.
    double one_core = 0;
    // Equal to one_core on a machine that reports a single core.
    double all_cores = 0;
    // At least 1, also when the core count is unknown.
    unsigned cores = 1;
};
// The function's static is initialised by the first call and kept for the life of the process.
// Only that call's header_bytes is used; later calls ignore their argument and get the same rates
// back at once. The first call blocks its thread while it measures, about 0.2 seconds with more
// than one core.
const MiningRates& MeasuredRates(const std::string& header_bytes) {
    static const MiningRates rates = [&] {
        // Zeroed first, so a string with too few digits leaves the remaining bytes at zero.
        HeaderBytes header{};
        // Two hex digits make a byte: i = 3 reads characters 6 and 7. The second condition stops
        // before an incomplete pair. std::stoi throws if a pair holds no number, so the string
        // must be plain hex.
        for (std::size_t i = 0; i < header.size() && 2 * i + 1 < header_bytes.size(); ++i)
            header[i] = static_cast<unsigned char>(std::stoi(header_bytes.substr(2 * i, 2), nullptr, 16));
        MiningRates r;
        // hardware_concurrency may return 0 when it cannot tell; the rate measurement and the text
        // shown need at least one core.
        r.cores = std::max(1u, std::thread::hardware_concurrency());
        r.one_core = MeasureMiningRate(header, 1, std::chrono::milliseconds(100));
        // With one core a second measurement would repeat the first, so its rate is taken over and
        // the wait is halved.
        r.all_cores = r.cores > 1 ? MeasureMiningRate(header, r.cores, std::chrono::milliseconds(100)) : r.one_core;
        return r;
    }();
    return rates;
}

}  // namespace

// Builds the input row and the results, connects them, and ends with a check of the reference
// block so that the page never opens blank.
BlockCheckPage::BlockCheckPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("blockCheckPage"));
    setAccessibleName(tr("Block check"));
    setAccessibleDescription(tr("A block header hashed twice through the engine and judged against its target"));
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);

    header_ = new QLineEdit;
    header_->setObjectName(QStringLiteral("header"));
    header_->setFont(fixed);
    header_->setAccessibleName(tr("Block header"));
    header_->setPlaceholderText(tr("152 hex digits with a nonce, or 160 ending in the nonce; empty: block 277316"));
    header_->setToolTip(
        tr("Version least significant byte first; previous hash, merkle root, time and bits most "
           "significant first"));
    header_->setAccessibleDescription(header_->toolTip());
    header_nonce_ = new QLineEdit;
    header_nonce_->setObjectName(QStringLiteral("headerNonce"));
    header_nonce_->setFont(fixed);
    header_nonce_->setFixedWidth(FieldWidth(fixed, 12));
    header_nonce_->setAccessibleName(tr("Header nonce"));
    header_nonce_->setToolTip(tr("The nonce as a decimal number, 0 to 4294967295"));
    header_nonce_->setAccessibleDescription(header_nonce_->toolTip());
    auto* check = new QPushButton(tr("C&heck"));
    check->setObjectName(QStringLiteral("check"));
    check->setAccessibleName(tr("Check the header"));
    auto* reference = new QPushButton(tr("Reference &block"));
    reference->setObjectName(QStringLiteral("reference"));
    reference->setAccessibleName(tr("Check the reference block"));
    reference->setToolTip(tr("Block 277316 with its own nonce"));

    // The input stays in view; only the results below it scroll.
    auto* input = new QHBoxLayout;
    input->addWidget(LabelFor(tr("Header"), header_));
    input->addWidget(header_, 1);
    input->addWidget(LabelFor(tr("Nonce"), header_nonce_));
    input->addWidget(header_nonce_);
    input->addWidget(check);
    input->addWidget(reference);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(input);
    layout->addWidget(Scrolled(buildResults()), 1);

    // The lambdas drop the bool that clicked carries. Connected directly, that checked state would
    // arrive as checkBlock's reference argument.
    connect(check, &QPushButton::clicked, this, [this] { checkBlock(false); });
    connect(header_, &QLineEdit::returnPressed, this, [this] { checkBlock(false); });
    connect(header_nonce_, &QLineEdit::returnPressed, this, [this] { checkBlock(false); });
    connect(reference, &QPushButton::clicked, this, [this] { checkBlock(true); });
    // Has to come last: it writes to the widgets and the mine section that buildResults creates
    // above.
    checkBlock(true);
}

// Creates the output widgets and the mine section, stores them in the members and returns the page
// that holds them, for the caller to put in a scroll area. The widgets stay empty until
// showBlockCheck runs.
QWidget* BlockCheckPage::buildResults() {
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    auto* results_page = new QWidget;
    results_page->setAccessibleName(tr("Block check results"));

    fields_ = FieldsTable(fixed);

    header_bytes_ = new QPlainTextEdit;
    header_bytes_->setObjectName(QStringLiteral("headerBytes"));
    header_bytes_->setAccessibleName(tr("Header bytes"));
    header_bytes_->setReadOnly(true);
    header_bytes_->setFont(fixed);
    // Lines break only where showBlockCheck puts a newline, so each line keeps its 40 bytes.
    header_bytes_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Room for two lines of text and 14 pixels more, as 80 bytes are shown in two lines of 80
    // digits.
    header_bytes_->setFixedHeight(QFontMetrics(fixed).lineSpacing() * 2 + 14);
    header_bytes_->setFixedWidth(FieldWidth(fixed, 80) + 8);
    header_bytes_->setToolTip(tr("The 80 bytes hashed, 40 to a line"));
    header_bytes_->setAccessibleDescription(header_bytes_->toolTip());
    first_digest_ =
        ReadOnlyField(fixed, QStringLiteral("firstDigest"), tr("First digest"), tr("SHA-256 of the 80 bytes"));
    second_digest_ = ReadOnlyField(fixed, QStringLiteral("secondDigest"), tr("Second digest"),
                                   tr("SHA-256 of the first digest's 32 bytes"));
    block_hash_ = ReadOnlyField(fixed, QStringLiteral("blockHash"), tr("Block hash"),
                                tr("The second digest with its bytes reversed, as block explorers show it"));
    target_ = ReadOnlyField(fixed, QStringLiteral("target"), tr("Target"), tr("The target of the bits field"));
    // Each of these values is 32 bytes, so 64 hex digits.
    for (QLineEdit* e : {first_digest_, second_digest_, block_hash_, target_}) e->setFixedWidth(FieldWidth(fixed, 64));
    zero_bits_ = ReadOnlyField(fixed, QStringLiteral("zeroBits"), tr("Leading zero bits"),
                               tr("Zero bits before the block hash's first one bit"));
    zero_bits_->setFixedWidth(FieldWidth(fixed, 6));
    verdict_ = new QLabel;
    verdict_->setObjectName(QStringLiteral("verdict"));
    verdict_->setAccessibleName(tr("Verdict"));
    verdict_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    verdict_->setWordWrap(true);  // a long reason wraps instead of widening the page
    verdict_->setMaximumWidth(FieldWidth(fixed, 64));
    // In the digits' own font: a 64-digit hash in the reason fits the width
    // and the reason wraps between words, never cut off at the edge.
    QFont bold = fixed;
    bold.setBold(true);
    verdict_->setFont(bold);

    auto* results = new QGridLayout;
    // The lambda below captures this counter by reference, so the later calls for difficulty and
    // expected time carry on under the verdict.
    int row = 0;
    const auto add = [&](const QString& label, QWidget* w) {
        // Label and widget must share a row, so only the second call advances the counter.
        results->addWidget(LabelFor(label, w), row, 0, Qt::AlignTop);
        results->addWidget(w, row++, 1, Qt::AlignLeft);
    };
    add(tr("Header bytes"), header_bytes_);
    add(tr("First digest"), first_digest_);
    add(tr("Second digest"), second_digest_);
    add(tr("Block hash"), block_hash_);
    add(tr("Target"), target_);
    add(tr("Leading zero bits"), zero_bits_);
    add(tr("Verdict"), verdict_);
    // Column 2 holds no widget and takes the spare width, which keeps the values next to their
    // labels.
    results->setColumnStretch(2, 1);

    // What the target means in work, after the verdict.
    difficulty_ = ReadOnlyField(fixed, QStringLiteral("difficulty"), tr("Difficulty"),
                                tr("The difficulty-1 target (bits 1d00ffff) over this target"));
    difficulty_->setFixedWidth(FieldWidth(fixed, 24));
    expected_hashes_ = ReadOnlyField(fixed, QStringLiteral("expectedHashes"), tr("Expected hashes"),
                                     tr("Hashes one block costs on average: 2^256 / (target + 1)"));
    expected_hashes_->setFixedWidth(FieldWidth(fixed, 24));
    expected_time_ = new QPlainTextEdit;
    expected_time_->setObjectName(QStringLiteral("expectedTime"));
    expected_time_->setAccessibleName(tr("Expected time"));
    expected_time_->setToolTip(tr("The expected hashes at this machine's mining rate, on one core and on every core"));
    expected_time_->setAccessibleDescription(expected_time_->toolTip());
    expected_time_->setReadOnly(true);
    expected_time_->setFont(fixed);
    expected_time_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Two lines here as well: one for a single core, one for all of them.
    expected_time_->setFixedHeight(QFontMetrics(fixed).lineSpacing() * 2 + 14);
    expected_time_->setFixedWidth(FieldWidth(fixed, 80) + 8);
    add(tr("Difficulty"), difficulty_);
    add(tr("Expected hashes"), expected_hashes_);
    add(tr("Expected time"), expected_time_);

    mine_ = new MineSection;
    // A found block is only displayed. It does not pass through checkBlock, so the typed input
    // stays and takeFields is not called with the section's own result.
    mine_->show_found = [this](const BlockCheckResult& found) { showBlockCheck(found); };

    auto* layout = new QVBoxLayout(results_page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(fields_);
    layout->addLayout(results);
    layout->addWidget(mine_);
    layout->addStretch(1);
    return results_page;
}

// There are three cases: the reference block with its own nonce, the reference block with a typed
// nonce when the header is empty, and a typed header with or without a separate nonce.
void BlockCheckPage::checkBlock(bool reference) {
    BlockCheckResult r;
    // This array and the header's below are named locals because the string views point into them;
    // a view of a temporary would dangle.
    const QByteArray nonce = header_nonce_->text().trimmed().toLatin1();
    // An empty field becomes nullopt, not an empty view, so that no nonce given stays distinct
    // from a nonce that does not parse.
    const std::optional<std::string_view> nonce_view =
        nonce.isEmpty() ? std::nullopt
                        : std::optional<std::string_view>(
                              std::string_view(nonce.constData(), static_cast<std::size_t>(nonce.size())));
    const QByteArray header = header_->text().trimmed().toLatin1();
    // Both inputs are cleared so that they agree with the result: an empty header stands for the
    // reference block.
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
    // Called for each check, also one whose header could not be decoded, so takeFields has to cope
    // with such a result.
    mine_->takeFields(r);
}

// Rewrites each output on each call, with blanks where the result has no value, so nothing of an
// earlier check is left beside a new verdict.
void BlockCheckPage::showBlockCheck(const BlockCheckResult& r) {
    for (int row = 0; row < kHeaderFields; ++row) {
        // Null when the header was not decoded or has fewer fields than the table has room for;
        // the pair of rows is then blanked.
        const HeaderField* f =
            r.decoded && row < static_cast<int>(r.fields.size()) ? &r.fields[static_cast<std::size_t>(row)] : nullptr;
        fields_->item(2 * row, 0)->setText(f ? Latin1(f->name) : QString());
        fields_->item(2 * row, 1)->setText(f ? Latin1(f->text) : QString());
        fields_->item(2 * row + 1, 0)->setText(f ? tr("  as hashed") : QString());
        fields_->item(2 * row + 1, 1)->setText(f ? Latin1(f->bytes) : QString());
    }
    const QString bytes = Latin1(r.header_bytes);
    // 160 digits become two lines of 80; 80 digits or fewer stay on one line.
    header_bytes_->setPlainText(bytes.size() > 80 ? bytes.left(80) + '\n' + bytes.mid(80) : bytes);
    first_digest_->setText(Latin1(r.first_digest));
    second_digest_->setText(Latin1(r.second_digest));
    block_hash_->setText(Latin1(r.block_hash));
    // A decoded header with an empty target reads "none", which sets it apart from a header that
    // could not be read.
    target_->setText(r.decoded && r.target.empty() ? tr("none") : Latin1(r.target));
    // Left blank for an undecoded header, since a number there would look like a real count.
    zero_bits_->setText(r.decoded ? QString::number(r.leading_zero_bits) : QString());
    verdict_->setText(Latin1(r.reason));
    verdict_->setStyleSheet(r.valid ? QStringLiteral("color: #107010") : QStringLiteral("color: #b00000"));

    // Guards all the work figures below: without a target nothing is computed, and no rate is
    // measured either.
    const bool has_target = r.decoded && !r.target.empty();
    difficulty_->setText(has_target ? Latin1(DifficultyText(Difficulty(r.target))) : QString());
    const long double hashes = has_target ? ExpectedHashes(r.target) : 0;
    expected_hashes_->setText(has_target ? Latin1(ExpectedHashesText(hashes)) : QString());
    if (has_target) {
        // The first result with a target waits here for the measurement, on the thread that runs
        // the page.
        const MiningRates& rates = MeasuredRates(r.header_bytes);
        expected_time_->setPlainText(
            QString::fromStdString(ExpectedTimeLine(hashes, std::round(rates.one_core)) + " (one core)\n" +
                                   ExpectedTimeLine(hashes, std::round(rates.all_cores)) + " (" +
                                   std::to_string(rates.cores) + (rates.cores == 1 ? " core)" : " cores)")));
    } else {
        expected_time_->clear();
    }
}

}  // namespace talvoren::forms

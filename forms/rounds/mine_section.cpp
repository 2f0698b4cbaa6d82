/*
 * Builds a group box for mining a block header and keeps its widgets in step with a MineModel,
 * which holds the field texts, the target and the search. Typed text goes through readFields into
 * the model, and refreshTarget then shows the target the model derives from it. startOrStop begins
 * a run, locks the inputs and starts a timer; refresh then polls the model four times a second and
 * unlocks the inputs once a poll says the run is over. Results leave through the show_found and
 * open_in_rounds callbacks, which the owner may leave unset.
 */
#include "forms/rounds/mine_section.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "forms/rounds/word_table.h"

namespace talvoren::forms {

namespace {

struct FieldInfo {
    const char* object_name;
    const char* label;
    int width;  // characters
};
// In MineField order: the loops below cast one index both to a row here and to a MineField, so a
// row moved here would put its caption and width on another field. The nonce is decimal, hence 10
// characters for 4294967295.
constexpr std::array<FieldInfo, kMineFields> kFieldInfo{{
    {"mineVersion", QT_TRANSLATE_NOOP("MineSection", "Version"), 8},
    {"minePreviousHash", QT_TRANSLATE_NOOP("MineSection", "Previous block hash"), 64},
    {"mineMerkleRoot", QT_TRANSLATE_NOOP("MineSection", "Merkle root"), 64},
    {"mineTime", QT_TRANSLATE_NOOP("MineSection", "Time"), 8},
    {"mineBits", QT_TRANSLATE_NOOP("MineSection", "Bits"), 8},
    {"mineNonce", QT_TRANSLATE_NOOP("MineSection", "Nonce"), 10},
}};

// Seconds since the first call, which starts the static timer. Only the difference between two
// readings means anything. The constructor passes this function to the model.
double SteadySeconds() {
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

}  // namespace

MineSection::MineSection(QWidget* parent) : QGroupBox(tr("Mine"), parent), model_(&SteadySeconds) {
    setObjectName(QStringLiteral("mine"));
    setAccessibleName(tr("Mine"));
    setAccessibleDescription(
        tr("Search the nonce of a header on every core until its block hash meets the target; when every nonce "
           "has been tried, the time goes up a second"));
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);

    auto* grid = new QGridLayout;
    for (std::size_t i = 0; i < kMineFields; ++i) {
        auto* edit = new QLineEdit;
        edit->setObjectName(QLatin1String(kFieldInfo[i].object_name));
        edit->setFont(fixed);
        edit->setFixedWidth(FieldWidth(fixed, kFieldInfo[i].width + 1));
        const QString label = tr(kFieldInfo[i].label);
        edit->setAccessibleName(tr("Mine: %1").arg(label));
        auto* caption = new QLabel(label);
        caption->setBuddy(edit);
        grid->addWidget(caption, static_cast<int>(i), 0);
        grid->addWidget(edit, static_cast<int>(i), 1, Qt::AlignLeft);
        fields_[i] = edit;
        // textEdited fires for typing but not for setText, so filling the fields from the model
        // does not write half-filled fields back into it.
        connect(edit, &QLineEdit::textEdited, this, [this] {
            readFields();
            refreshTarget();
        });
    }
    grid->setColumnStretch(2, 1);  // captions and fields stay together on the left
    fields_[static_cast<std::size_t>(MineField::Nonce)]->setToolTip(tr("The first nonce, 0 to 4294967295"));
    fields_[static_cast<std::size_t>(MineField::Version)]->setToolTip(tr("As hashed: least significant byte first"));

    target_kind_ = new QComboBox;
    target_kind_->setObjectName(QStringLiteral("mineTargetKind"));
    target_kind_->setAccessibleName(tr("Mine: target"));
    target_kind_->addItems({tr("the header's bits"), tr("zero bits")});
    // Its drop-down list is a control of its own to assistive technology.
    target_kind_->view()->setAccessibleName(tr("Mine: target choices"));
    zero_bits_ = new QSpinBox;
    zero_bits_->setObjectName(QStringLiteral("mineZeroBits"));
    zero_bits_->setAccessibleName(tr("Mine: number of zero bits"));
    // 0 is kept out of the range because refreshTarget passes 0 to the model to mean "use the
    // header's bits".
    zero_bits_->setRange(1, 64);
    zero_bits_->setValue(24);
    zero_bits_->setEnabled(false);
    target_summary_ = new QLabel;
    target_summary_->setObjectName(QStringLiteral("mineTargetSummary"));
    target_summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* target_row = new QHBoxLayout;
    auto* target_caption = new QLabel(tr("Target"));
    target_caption->setBuddy(target_kind_);
    target_row->addWidget(target_caption);
    target_row->addWidget(target_kind_);
    target_row->addWidget(zero_bits_);
    target_row->addWidget(target_summary_, 1);

    mine_ = new QPushButton(tr("&Mine"));
    mine_->setObjectName(QStringLiteral("mineStart"));
    mine_->setAccessibleName(tr("Start or stop mining"));
    open_ = new QPushButton(tr("Open in &Rounds"));
    open_->setObjectName(QStringLiteral("mineOpenInRounds"));
    open_->setAccessibleName(tr("Show the found header's first hash round by round"));
    open_->setEnabled(false);
    progress_ = new QLabel;
    progress_->setObjectName(QStringLiteral("mineProgress"));
    progress_->setAccessibleName(tr("Mining progress"));
    progress_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(mine_);
    buttons->addWidget(open_);
    buttons->addWidget(progress_, 1);

    log_ = new QPlainTextEdit;
    log_->setObjectName(QStringLiteral("mineLog"));
    log_->setAccessibleName(tr("Mining messages"));
    log_->setReadOnly(true);
    log_->setFont(fixed);
    // Four lines of text and 14 pixels over; a longer log scrolls inside this height.
    log_->setFixedHeight(QFontMetrics(fixed).lineSpacing() * 4 + 14);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(target_row);
    layout->addLayout(buttons);
    layout->addWidget(log_);

    timer_ = new QTimer(this);
    timer_->setInterval(250);
    connect(timer_, &QTimer::timeout, this, &MineSection::refresh);
    connect(mine_, &QPushButton::clicked, this, &MineSection::startOrStop);
    connect(open_, &QPushButton::clicked, this, [this] {
        // The callback may be unset and the model may hold no found header; either way the click
        // does nothing.
        if (open_in_rounds && !model_.foundBytes().empty()) open_in_rounds(model_.foundBytes());
    });
    // Index 1 is "zero bits", by the order of addItems above. The spin box keeps its number while
    // disabled, so choosing it again brings the number back.
    connect(target_kind_, &QComboBox::currentIndexChanged, this, [this](int index) {
        zero_bits_->setEnabled(index == 1);
        refreshTarget();
    });
    connect(zero_bits_, &QSpinBox::valueChanged, this, [this] { refreshTarget(); });

    // The fields start with the model's own texts. setText raises no textEdited, so the target has
    // to be refreshed by hand afterwards.
    for (std::size_t i = 0; i < kMineFields; ++i) fields_[i]->setText(Latin1(model_.field(static_cast<MineField>(i))));
    refreshTarget();
}

// Does nothing during a run, so the fields on view stay the ones being searched. The model takes
// the values first and the edits are filled from it, which leaves both with the same texts.
void MineSection::takeFields(const BlockCheckResult& checked) {
    if (model_.running()) return;
    model_.takeFields(checked);
    for (std::size_t i = 0; i < kMineFields; ++i) fields_[i]->setText(Latin1(model_.field(static_cast<MineField>(i))));
    refreshTarget();
}

// Copies every field, not just the edited one. Blanks around a pasted value are dropped for the
// model but stay in the edit.
void MineSection::readFields() {
    for (std::size_t i = 0; i < kMineFields; ++i)
        model_.setField(static_cast<MineField>(i), fields_[i]->text().trimmed().toStdString());
}

// Sends the model 1 to 64 zero bits, or 0 for the header's own bits. An empty summary is shown as
// fields that make no header.
void MineSection::refreshTarget() {
    model_.setZeroBits(target_kind_->currentIndex() == 1 ? zero_bits_->value() : 0);
    const std::string summary = model_.targetSummary();
    target_summary_->setText(summary.empty() ? tr("the fields do not make a header") : Latin1(summary));
}

void MineSection::startOrStop() {
    // A click during a run only asks the model to stop. The widgets are restored by refresh, once
    // its poll reports the end, so a run has one way out however it ends.
    if (model_.running()) {
        model_.stop();
        return;
    }
    // Read again, so that text put into the edits other than by typing counts too.
    readFields();
    refreshTarget();
    // Clears what the last run left. rolls_shown_ has to return to 0 with the log, or the first
    // messages of the new run would be skipped.
    open_->setEnabled(false);
    log_->clear();
    rolls_shown_ = 0;
    // On a refused start the model's message says why. Nothing is locked yet and the timer is not
    // running, so there is nothing to undo.
    if (!model_.start()) {
        log_->appendPlainText(Latin1(model_.poll().message));
        return;
    }
    for (QLineEdit* e : fields_) e->setReadOnly(true);
    target_kind_->setEnabled(false);
    zero_bits_->setEnabled(false);
    mine_->setText(tr("&Stop"));
    log_->appendPlainText(Latin1(model_.poll().message));
    timer_->start();
}

void MineSection::refresh() {
    const MineStatus s = model_.poll();
    // Appends only the messages not yet in the log: with 2 shown and 5 in the status, entries 2, 3
    // and 4 are added. It runs before the check for the end, so messages of the last interval are
    // logged too.
    for (; rolls_shown_ < s.rolls.size(); ++rolls_shown_)
        log_->appendPlainText(QString::fromStdString(s.rolls[rolls_shown_]));
    // A fixed locale, so the counts are grouped as 1,234,567 whatever the system's settings.
    const QLocale locale(QLocale::English);
    // The time is padded to eight hex digits: 255 reads 000000ff.
    const QString done =
        tr("%1 hashes, %2 hashes/s, time %3")
            .arg(locale.toString(static_cast<qulonglong>(s.hashes)), locale.toString(static_cast<qulonglong>(s.rate)),
                 QStringLiteral("%1").arg(s.time, 8, 16, QLatin1Char('0')));
    progress_->setText(s.running
                           ? tr("%1, expected time left %2")
                                 .arg(done, s.time_left.empty() ? tr("unknown") : QString::fromStdString(s.time_left))
                           : done);
    if (s.running) return;
    // The run has ended: this undoes the locking of startOrStop. The zero bits box comes back only
    // if its choice is selected.
    timer_->stop();
    log_->appendPlainText(Latin1(s.message));
    for (QLineEdit* e : fields_) e->setReadOnly(false);
    target_kind_->setEnabled(true);
    zero_bits_->setEnabled(target_kind_->currentIndex() == 1);
    mine_->setText(tr("&Mine"));
    // Last of all, so a callback that calls back into this section, say takeFields, meets an idle
    // form.
    if (s.found) {
        open_->setEnabled(true);
        if (show_found) show_found(*s.found);
    }
}

}  // namespace talvoren::forms

// The rounds page's behaviour: input, stepping and playing, and copying the
// model's place to the widgets.

#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextBrowser>

#include <algorithm>

#include "engine/nonce.h"
#include "forms/rounds/difference_chart.h"
#include "forms/rounds/explanation.h"
#include "forms/rounds/round_terms.h"
#include "forms/rounds/rounds_page.h"
#include "forms/rounds/rounds_style.h"
#include "forms/rounds/word_table.h"

namespace talvoren::forms {
namespace {

using namespace style;

// refreshBits() compares two of these strings position by position, so both words must be laid out
// the same way.
QString Grouped(const HexWord& w) { return QString::fromStdString(GroupedBits(w)); }

}  // namespace

// Each handler that moves the model ends in refresh(), so the widgets follow the model and hold no
// place of their own. A picked cell needs only refreshBits(), as the place has not moved.
void RoundsPage::connectSteps() {
    connect(back_, &QPushButton::clicked, this, [this] { step(&RoundsModel::back); });
    connect(forward_, &QPushButton::clicked, this, [this] { step(&RoundsModel::forward); });
    connect(next_block_, &QPushButton::clicked, this, [this] {
        model_.nextBlock();
        refresh();
    });
    connect(round_, &QSpinBox::valueChanged, this, [this](int value) {
        // refreshNavigation() writes the model's step into this spin box, which emits valueChanged
        // again. Without the return, a refresh would jump the model and start a second refresh
        // inside the first.
        if (refreshing_) return;
        // The box counts steps, not just rounds: the value kFinalAddition stands for the final
        // addition, and the others are round numbers handed to jump().
        if (value == kFinalAddition)
            model_.toFinalAddition();
        else
            model_.jump(value);
        refresh();
    });
    connect(play_button_, &QPushButton::clicked, this, &RoundsPage::togglePlay);
    connect(pace_, &QSpinBox::valueChanged, this, [this](int ms) { play_.setInterval(ms); });
    connect(binary_, &QCheckBox::toggled, this, [this] {
        // The columns are fitted before the cells are rewritten, because a word in bits needs far
        // more width than one in its short form.
        fitWordColumns();
        refresh();
    });
    connect(words_, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
        // Qt reports row -1 when the table has no current cell; the earlier pick is then kept.
        if (row < 0) return;
        picked_ = Picked::Round;
        picked_row_ = row;
        picked_column_ = column;
        refreshBits();
    });
    connect(schedule_, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
        if (row < 0) return;
        picked_ = Picked::Schedule;
        // The schedule runs down its columns, 16 words in each: row 3 of column 2 is W(35).
        // refreshSchedule() places the words by the inverse, i % 16 and i / 16, so the two must
        // change together.
        picked_w_ = column * 16 + row;
        refreshBits();
    });
}

// Takes the model's move as a member pointer so that Back and Forward share one path. The returned
// bool is not needed here, since refresh() shows the place whether or not it changed.
void RoundsPage::step(bool (RoundsModel::*moving)()) {
    (model_.*moving)();
    refresh();
}

void RoundsPage::report(const QString& text) {
    status_->setText(text);
    // An empty text hides the line, so report({}) is how the other methods clear an earlier
    // message.
    status_->setVisible(!text.isEmpty());
}

// Reads one message and nonce pair, for the first hash or the second; the hex box governs both. On
// bad input it reports the reason and returns nullopt without touching the model, so callers can
// simply stop and leave the current view standing.
std::optional<HashSource> RoundsPage::typedSource(QLineEdit* message, QLineEdit* nonce) {
    const QString text = message->text();
    std::string bytes;
    if (hex_input_->isChecked()) {
        const QByteArray typed = text.toLatin1();
        const auto parsed = BytesOfHex(std::string_view(typed.constData(), static_cast<std::size_t>(typed.size())));
        // The parser sees only the Latin-1 copy, in which characters outside that set are already
        // lost. The original text is therefore checked too, and a character above 0x7f rejects the
        // input whatever the conversion made of it.
        if (!parsed || std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 0x7f; })) {
            report(
                tr("Hex bytes are pairs of the digits 0-9 and a-f, blanks between the pairs allowed; "
                   "nothing was hashed."));
            return std::nullopt;
        }
        bytes = *parsed;
    } else {
        // This must come before toLatin1(), which cannot carry codes above 255 and would put
        // something else in their place, so that a different message would be hashed.
        if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 0xff; })) {
            report(
                tr("Only characters of the Latin-1 set (codes 0 to 255) can be hashed, as in the control form. "
                   "Tick \"Hex bytes\" to give any bytes."));
            return std::nullopt;
        }
        const QByteArray latin1 = text.toLatin1();
        // The length is passed along so that a zero byte inside the message does not cut it short.
        bytes.assign(latin1.constData(), static_cast<std::size_t>(latin1.size()));
    }
    const QByteArray nonce_bytes = nonce->text().toLatin1();
    // The source takes the nonce text that NonceTextOf returns, not the raw text of the field.
    const std::optional<std::string> nonce_text =
        NonceTextOf(std::string_view(nonce_bytes.constData(), static_cast<std::size_t>(nonce_bytes.size())));
    if (!nonce_text) {
        report(tr("The nonce must be a whole number from 0 to %1, or empty for the message alone.")
                   .arg(QString::number(kLastExactNonce)));
        return std::nullopt;
    }
    return HashSource{bytes, *nonce_text};
}

// The message as the field shows it: text, or hex pairs.
static QString Shown(const std::string& bytes, bool hex) {
    return hex ? QString::fromStdString(HexOfBytes(bytes)) : Latin1(bytes);
}

// The fields are filled for the user to see and edit, but show() gets the source itself. The hash
// is therefore of the given bytes and does not depend on reading the fields back.
void RoundsPage::showHash(const HashSource& source) {
    message_->setText(Shown(source.message, hex_input_->isChecked()));
    // Leading blanks of the nonce text are dropped for display: "  42" shows as "42". Text that is
    // empty or all blanks gives npos and clears the field.
    const std::size_t digits = source.nonce_text.find_first_not_of(' ');
    nonce_->setText(digits == std::string::npos ? QString() : Latin1(source.nonce_text.substr(digits)));
    show(source);
}

// The common end of showHash() and showTyped(). It stops the typing timer first, so a pause still
// pending does not hash the same input again.
void RoundsPage::show(const HashSource& source) {
    typing_.stop();
    report({});
    model_.show(source);
    if (compare_->isChecked()) {
        // The second hash is taken from its fields again after the first has changed. If they
        // cannot be read, typedSource()'s message stays visible, because the status was cleared
        // before this point.
        if (const auto second = typedSource(message2_, nonce2_)) model_.compareWith(*second);
    }
    // The padded text depends on the hash and not on the step, so it is rebuilt here and not in
    // refresh(). It must come first, as refresh() marks lines in it.
    refreshPadded();
    refresh();
}

void RoundsPage::showTyped() {
    if (const auto source = typedSource(message_, nonce_)) show(*source);
}

void RoundsPage::typingPaused() {
    // A long message is hashed on Show or Enter only, so typing stays quick.
    const qsizetype limit = qsizetype{hex_input_->isChecked() ? 3 : 1} * kFollowBytes;
    // In hex a byte may take three characters, two digits and a blank, so the limit is 12288
    // characters there and 4096 for plain text.
    if (message_->text().size() > limit) return;
    showTyped();
}

void RoundsPage::hexToggled(bool hex) {
    // The fields keep their bytes: text becomes hex pairs and back, where it can.
    for (QLineEdit* field : {message_, message2_}) {
        const QByteArray typed = field->text().toLatin1();
        const std::string_view view(typed.constData(), static_cast<std::size_t>(typed.size()));
        if (hex) {
            field->setText(Shown(std::string(view), true));
        } else if (const auto bytes = BytesOfHex(view)) {
            field->setText(Latin1(*bytes));
        }
    }
    // An earlier complaint was about the other reading of the fields and no longer applies.
    report({});
}

void RoundsPage::compareToggled(bool on) {
    if (!on) {
        model_.stopComparing();
        report({});
        refresh();
        return;
    }
    // The fields are filled only when both are empty, so a second message or nonce the user has
    // typed is not overwritten.
    if (message2_->text().isEmpty() && nonce2_->text().isEmpty()) {
        // The classic look at the avalanche: the same message, the next nonce.
        message2_->setText(message_->text());
        bool ok = false;
        const qulonglong nonce = nonce_->text().trimmed().toULongLong(&ok);
        // A nonce of 41 gives 42; an empty or unreadable one leaves ok false and gives 0.
        nonce2_->setText(QString::number(ok ? nonce + 1 : 0));
    }
    // The box is already checked when toggled arrives, so compareTyped() goes straight on to
    // compare and does not come back here.
    compareTyped();
    // Called last, when a readable second input has already made the comparison visible, so the
    // window can judge the page's new size. The callback may be unset.
    if (on_grown) on_grown();
}

void RoundsPage::compareTyped() {
    if (!compare_->isChecked()) {
        compare_->setChecked(true);  // runs compareToggled, which compares
        return;
    }
    const auto second = typedSource(message2_, nonce2_);
    // typedSource() has already reported why; a comparison shown before stays as it was.
    if (!second) return;
    report({});
    model_.compareWith(*second);
    refresh();
}

// Without a hash the timer does not start. The refresh at the end comes after the timer has
// changed, because the button's caption is taken from play_.isActive().
void RoundsPage::togglePlay() {
    if (play_.isActive()) {
        play_.stop();
    } else if (model_.hasHash()) {
        if (model_.atEnd()) model_.nextBlock();  // from the end, play from the start
        play_.start();
    }
    refresh();
}

void RoundsPage::stopPlaying() {
    play_.stop();
    refresh();
}

void RoundsPage::playStep() {
    // forward() moves first, so atEnd() is asked about the new place. Playing thus stops in the
    // very tick that reaches the end, and the refresh below turns the button back to Play.
    if (!model_.forward() || model_.atEnd()) play_.stop();
    refresh();
}

void RoundsPage::zoomed() {
    fitWordColumns();
    FitRows(schedule_);
    FitRows(words_);
    refresh();
}

void RoundsPage::fitWordColumns() {
    const QFont fixed = schedule_->font();
    // Widths are counted in characters of the tables' font: 40 for a word in grouped bits, 9 for
    // its short form.
    const int word = FieldWidth(fixed, binary_->isChecked() ? 40 : 9);
    for (int c = 0; c < 4; ++c) schedule_->setColumnWidth(c, word);
    for (int c = 0; c < 3; ++c) words_->setColumnWidth(c, word);
    // This column holds a count and not a word, so its width does not depend on the Bits box.
    words_->setColumnWidth(static_cast<int>(RoundColumn::Differing), FieldWidth(fixed, 12));
    FitColumns(schedule_);
    FitColumns(words_);
}

void RoundsPage::refreshPadded() {
    padded_->clear();
    if (!model_.hasHash()) return;
    const HashRecording& h = model_.first();
    // The padded message is kept as hex digits, two for each byte.
    const std::size_t padded_bytes = h.padded.size() / 2;
    QTextCursor cursor(padded_->document());
    QTextCharFormat plain;
    for (std::size_t b = 0; b < h.blocks.size(); ++b) {
        const std::string& d = h.blocks[b].digits;
        for (std::size_t line = 0; line < kPaddedLines; ++line) {
            // The break goes before each line except the very first, so each line is one text
            // block with none left over. refreshPaddedMark() finds its lines by that numbering.
            if (b + line > 0) cursor.insertText(QStringLiteral("\n"), plain);
            cursor.insertText(line == 0 ? QStringLiteral("block %1 ").arg(b + 1, -4) : QString(10, ' '), plain);
            for (std::size_t byte = 0; byte < 16; ++byte) {
                if (byte > 0 && byte % 4 == 0) cursor.insertText(QStringLiteral(" "), plain);
                const std::size_t at = 64 * b + 16 * line + byte;
                QTextCharFormat part;
                const PaddingPart p = PaddingPartOf(at, h.text.size(), padded_bytes);
                part.setForeground(PartColour(p));
                if (p == PaddingPart::OneBit || p == PaddingPart::Length) part.setFontWeight(QFont::Bold);
                cursor.insertText(Latin1(d.substr(32 * line + 2 * byte, 2)), part);
            }
        }
    }
    // block_count may exceed the blocks kept in the recording. The note goes after the listed
    // blocks, where it does not shift the line numbers used for marking.
    if (h.block_count > h.blocks.size())
        cursor.insertText(tr("\n%1 blocks in all; the first %2 are kept").arg(h.block_count).arg(h.blocks.size()),
                          plain);
}

// Copies the model's place to the widgets while refreshing_ is set, which keeps the round box from
// driving the model. The steps inside the hasHash() test read the current block and must not run
// without a hash.
void RoundsPage::refresh() {
    refreshing_ = true;
    refreshNavigation();
    // Visibility follows the model and not the checkbox: with the box on but the second input
    // unreadable, there may be no second hash to show.
    const bool comparing = model_.second() != nullptr;
    words_->setColumnHidden(static_cast<int>(RoundColumn::Second), !comparing);
    words_->setColumnHidden(static_cast<int>(RoundColumn::Differing), !comparing);
    FitColumns(words_);
    comparison_->setVisible(comparing);
    for (QWidget* w : comparison_only_) w->setVisible(comparing);
    if (model_.hasHash()) {
        refreshWords();
        refreshSchedule();
        refreshPaddedMark();
        refreshComparison();
        refreshExplanation();
        digest_->setText(Latin1(DigestText(model_.first().digest)));
    }
    refreshBits();
    refreshing_ = false;
}

void RoundsPage::refreshNavigation() {
    const bool has = model_.hasHash();
    // All controls are switched together first; with a hash, the lines at the end then narrow
    // Back, Forward and Next block to what the place allows.
    for (QWidget* w : std::initializer_list<QWidget*>{back_, forward_, round_, next_block_, play_button_})
        w->setEnabled(has);
    play_button_->setText(play_.isActive() ? tr("&Pause") : tr("&Play"));
    if (!has) {
        place_->setText(tr("No hash yet: type a message, or Ctrl+I on the control form"));
        explanation_->setHtml(
            tr("<p>Type a message above: the view follows as you type. Step with Forward "
               "and Back through each round, the final addition after round 63, and the "
               "next block.</p>"));
        return;
    }
    const RoundsModel& m = model_;
    place_->setText(m.atFinalAddition()
                        ? tr("Block %1 of %2, final addition").arg(m.block() + 1).arg(m.blockCount())
                        : tr("Block %1 of %2, round %3").arg(m.block() + 1).arg(m.blockCount()).arg(m.round()));
    round_->setValue(m.step());
    back_->setEnabled(!(m.block() == 0 && m.step() == 0));
    forward_->setEnabled(!m.atEnd());
    next_block_->setEnabled(m.blockCount() > 1);
}

void RoundsPage::refreshWords() {
    const RoundsModel& m = model_;
    const int r = m.round();
    const BlockRecording& b = m.currentBlock();
    const BlockRecording* second = m.secondBlock();
    const bool binary = binary_->isChecked();
    const auto shown = [binary](const HexWord& w) { return binary ? Grouped(w) : Text(w); };
    words_->setHorizontalHeaderLabels({tr("before"), tr("after %1").arg(r), tr("second"), tr("bits differ")});
    QStringList names;
    for (int row = 0; row < kRoundRows; ++row) names << RowName(row, r);
    words_->setVerticalHeaderLabels(names);
    const auto changes = m.changes();
    static const char* const kNames = "abcdefgh";
    for (int row = 0; row < kRoundRows; ++row) {
        const auto which = static_cast<RoundRow>(row);
        // Some rows have no value before the round, and RowWord() then returns null, which leaves
        // the cell empty.
        const HexWord* before = RowWord(b, r, which, true);
        SetWord(words_->item(row, 0), before ? shown(*before) : QString(), false, kSameWord);
        // Dereferenced without a test: RowWord() must give an "after" word for each row, also for
        // one newly added to RoundRow.
        const HexWord& after = *RowWord(b, r, which, false);
        if (row < 8) {
            const WordChange c = changes[static_cast<std::size_t>(row)];
            // A moved word came from the register one letter earlier, so row 1, b, says "a before
            // this round". Row 0 must not be reported as Moved, because the name index would be
            // -1.
            const QString tip = c == WordChange::New     ? tr("computed in this round")
                                : c == WordChange::Moved ? tr("%1 before this round").arg(QChar(kNames[row - 1]))
                                                         : tr("unchanged");
            SetWord(words_->item(row, 1), shown(after), c == WordChange::New,
                    c == WordChange::New    ? kNewWord
                    : c == WordChange::Same ? kSameWord
                                            : QColor(),
                    tip);
        } else {
            SetWord(words_->item(row, 1), shown(after), row < static_cast<int>(RoundRow::K), QColor());
        }
        // second is null without a comparison and also when the second hash is shorter and has no
        // such block; both cells are then empty, whereas a shown 0 means that equal words were
        // compared.
        const HexWord* other = second ? RowWord(*second, r, which, false) : nullptr;
        const int differing = other ? DifferingBits(after, *other) : 0;
        SetWord(words_->item(row, 2), other ? shown(*other) : QString(), differing > 0,
                differing > 0 ? kDiffers : QColor());
        SetWord(words_->item(row, 3), other ? QString::number(differing) : QString(), false,
                differing > 0 ? kDiffers : kSameWord);
    }
}

void RoundsPage::refreshSchedule() {
    const RoundsModel& m = model_;
    const int r = m.round();
    const BlockRecording& b = m.currentBlock();
    const BlockRecording* second = m.secondBlock();
    // The words W(r) is computed from. In SHA-256, W(20) is made of W(18), W(13), W(5) and W(4),
    // so those cells are marked as inputs while round 20 is shown.
    const auto inputs = ScheduleInputs(r);
    for (int i = 0; i < kRounds; ++i) {
        QTableWidgetItem* item = schedule_->item(i % 16, i / 16);
        const HexWord& w = b.W[static_cast<std::size_t>(i)];
        const HexWord* other = second ? &second->W[static_cast<std::size_t>(i)] : nullptr;
        const bool differs = other && !(*other == w);
        const bool input = std::find(inputs.begin(), inputs.end(), i) != inputs.end();
        // Words past the current round have not entered the state yet; at the final addition none
        // counts as unused.
        const bool unused = i > r && !m.atFinalAddition();
        SetWord(item, binary_->isChecked() ? Grouped(w) : Text(w), i == r,
                differs  ? kDiffers
                : unused ? kSameWord
                         : QColor(),
                differs ? tr("W(%1); differs from the second hash's in %2 bits").arg(i).arg(DifferingBits(w, *other))
                : input ? tr("W(%1), which W(%2) is made of").arg(i).arg(r)
                        : tr("W(%1)").arg(i));
        // The background is set apart from the colour given to SetWord(), so a word that differs
        // can still be seen to be an input. The empty brush clears the mark left by an earlier
        // step.
        item->setBackground(i == r ? QBrush(kCurrent) : input ? QBrush(kInput) : QBrush());
    }
}

void RoundsPage::refreshPaddedMark() {
    QList<QTextEdit::ExtraSelection> marks;
    QTextEdit::ExtraSelection mark;
    mark.format.setBackground(kCurrent);
    // With nothing selected, a full-width mark covers only the line its cursor is in, hence one
    // mark for each line of the block.
    mark.format.setProperty(QTextFormat::FullWidthSelection, true);
    for (std::size_t line = 0; line < kPaddedLines; ++line) {
        mark.cursor =
            QTextCursor(padded_->document()->findBlockByNumber(static_cast<int>(kPaddedLines * model_.block() + line)));
        marks << mark;
    }
    padded_->setExtraSelections(marks);
    // Show the whole block: its last line first, then its first.
    padded_->setTextCursor(marks.back().cursor);
    padded_->ensureCursorVisible();
    // The second scroll has the last word: where the field is too low for the whole block, its
    // first line is the one in view.
    padded_->setTextCursor(marks.front().cursor);
    padded_->ensureCursorVisible();
}

void RoundsPage::refreshComparison() {
    const RoundsModel& m = model_;
    const HashRecording* s = m.second();
    // Old texts may stay in the widgets, since refresh() has already hidden the comparison.
    if (!s) return;
    chart_->setDifferences(m.blockDifferences(), m.round());
    // There is no difference when the second hash has fewer blocks. The digests below are still
    // compared, as they belong to the whole hashes.
    if (const auto d = m.difference())
        round_difference_->setText(tr("After round %1: %2 of 256 bits of a..h differ").arg(m.round()).arg(d->total));
    else
        round_difference_->setText(tr("The second hash has no block %1").arg(m.block() + 1));
    digest2_->setText(Latin1(DigestText(s->digest)));
    // The optionals from digestXor() and digestDifference() are dereferenced untested, relying on
    // the early return above: they need a second hash to be present.
    digest_xor_->setText(Latin1(DigestText(*m.digestXor())));
    digest_bits_->setText(tr("The digests differ in %1 of 256 bits").arg(*m.digestDifference()));
}

void RoundsPage::refreshExplanation() {
    const RoundsModel& m = model_;
    const bool last = m.block() + 1 == m.first().blocks.size();
    const std::string html = m.atFinalAddition() ? ExplainFinalAdditionHtml(m.currentBlock(), last)
                                                 : ExplainRoundHtml(m.currentBlock(), m.round());
    // The position must be read before setHtml(), which replaces the document and resets the view.
    // Restoring it is harmless if the new text is shorter, because a scroll bar limits its value
    // to its range.
    const int scrolled = explanation_->verticalScrollBar() ? explanation_->verticalScrollBar()->value() : 0;
    explanation_->setHtml(QString::fromStdString(html));
    // Stepping keeps the part of the explanation being read in view.
    if (explanation_->verticalScrollBar()) explanation_->verticalScrollBar()->setValue(scrolled);
}

// What is remembered is the picked cell, not its word, so stepping shows the same row's bits in
// the new round and a new hash fills the same pick.
void RoundsPage::refreshBits() {
    const HexWord* first = nullptr;
    const HexWord* second = nullptr;
    QString title;
    if (model_.hasHash() && picked_ != Picked::None) {
        const BlockRecording& b = model_.currentBlock();
        const BlockRecording* sb = model_.secondBlock();
        const int r = model_.round();
        if (picked_ == Picked::Round) {
            // Only the first column means the state before the round; a pick in any other column,
            // the count included, shows the word after it, for both hashes.
            const bool before = picked_column_ == static_cast<int>(RoundColumn::Before);
            const auto row = static_cast<RoundRow>(picked_row_);
            first = RowWord(b, r, row, before);
            second = sb ? RowWord(*sb, r, row, before) : nullptr;
            title = tr("%1 %2 round %3").arg(RowName(picked_row_, r), before ? tr("before") : tr("after")).arg(r);
            // Rows from S1 on are values of the round and not registers with a before and an
            // after, so the title leaves that out.
            if (picked_row_ >= static_cast<int>(RoundRow::S1))
                title = tr("%1 of round %2").arg(RowName(picked_row_, r)).arg(r);
        } else {
            first = &b.W[static_cast<std::size_t>(picked_w_)];
            second = sb ? &sb->W[static_cast<std::size_t>(picked_w_)] : nullptr;
            title = tr("W(%1) of block %2").arg(picked_w_).arg(model_.block() + 1);
        }
    }
    // Reached without a hash, without a pick, or when the picked "before" cell belongs to a row
    // that has no such value.
    if (!first) {
        bits_title_->setText(tr("Select a word to see its 32 bits"));
        for (QLineEdit* e : {bits_, bits2_, bits_diff_}) e->clear();
        return;
    }
    bits_title_->setText(tr("Bits of %1").arg(title));
    const QString bits = Grouped(*first);
    bits_->setText(bits);
    if (second) {
        const QString bits2 = Grouped(*second);
        QString marks(bits.size(), ' ');
        // A caret goes under each position that differs: 1010 against 1000 gives one under the
        // third digit. The blanks between groups fall in the same places in both strings and get
        // no mark.
        for (int i = 0; i < bits.size(); ++i)
            if (bits[i] != bits2[i]) marks[i] = '^';
        bits2_->setText(bits2);
        bits_diff_->setText(marks);
    } else {
        bits2_->clear();
        bits_diff_->clear();
    }
}

// The enum values serve as the table's row and column numbers, so their order must match the
// table. The text is returned as displayed, in bits or short form, and a missing item gives an
// empty string.
QString RoundsPage::cellText(RoundRow row, RoundColumn column) const {
    const QTableWidgetItem* item = words_->item(static_cast<int>(row), static_cast<int>(column));
    return item ? item->text() : QString();
}

}  // namespace talvoren::forms

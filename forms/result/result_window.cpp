#include "forms/result/result_window.h"

#include <QEvent>
#include <QLabel>

#include <algorithm>
#include <array>

namespace talvoren::forms {
namespace {

// A column of the block record: the characters it takes (1-based, as the
// record's tab stops count) and its name. Numbers end at their last column,
// so their names do too.
struct Column {
    int first, last;
    const char* name;
    const char* meaning;
    bool right;
};
constexpr Column kColumns[] = {
    {1, 10, "#  nonce", "block number since the last reset, and the nonce of the block's hash", false},
    {11, 19, "number", "first digest word as a number", true},
    {22, 29, "word", "first digest word in hex", false},
    {32, 37, "time", "clock time of the block, seconds since midnight", true},
    {39, 45, "dtime", "seconds since the first block", true},
    {47, 54, "s/hash", "seconds per hash", true},
    {56, 65, "s/block", "seconds per block", true},
    {70, 81, "volume", "hashes times the first word", true},
    {82, 93, "avg volume", "average volume of the blocks", true},
    {100, 107, "hashes", "hashes made for this message", true},
    {108, 118, "ratio", "first word divided by ffffffff", true},
};

// A record of the usual widths, for measuring before the first block.
const char* const kSampleRecord =
    " 3  41      12345678  00bc614e   45678      12    .0001     4.0000"
    "       493827120   164609040      43  .00287435";

}  // namespace

ResultWindow::ResultWindow(ResultForm& form, QWidget* parent) : FormView(form, parent), records_(form) {
    QFont window_font(QStringLiteral("Courier"));
    window_font.setPointSizeF(9.75);
    setFont(window_font);
    // The lines carry their own font; Qt substitutes a near one when it is missing.
    QFont line_font(QStringLiteral("MS Sans Serif"));
    line_font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Arial")});
    line_font.setPointSizeF(8.25);
    line_font.setWeight(QFont::Normal);
    for (int i = 0; i < kResultLines; ++i) {
        auto* label = static_cast<QLabel*>(widget(form.controls()[static_cast<std::size_t>(i)].layout().name));
        label->setFont(line_font);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->installEventFilter(this);
    }
    // Below the designed area, like a status bar; the window grows by its height.
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("RunStatus"));
    status_->setFont(line_font);
    status_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    status_->setTextFormat(Qt::PlainText);
    status_->setToolTip(tr("Hashes per second and the hashes of the running or the latest run"));
    setExtraHeight(status_->fontMetrics().height() + 6);

    // Above the first record, in the records' font.
    heading_ = new QWidget(this);
    heading_->setObjectName(QStringLiteral("ResultHeading"));
    heading_->setAccessibleName(tr("Column names of the block records"));
    QString tip = tr("Each line is one block record, newest at the bottom:");
    for (const Column& c : kColumns) {
        auto* name = new QLabel(QString::fromLatin1(c.name), heading_);
        name->setFont(line_font);
        name->setAlignment((c.right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        tip += QStringLiteral("\n%1: %2").arg(QLatin1String(c.name), tr(c.meaning));
    }
    heading_->setToolTip(tip);
    for (QObject* child : heading_->children())
        if (auto* name = qobject_cast<QLabel*>(child)) name->setToolTip(tip);
    setAccessibleDescription(
        tr("The ten latest block records, newest at the bottom; a heading above names "
           "their columns"));
    describe(std::array<AccessibleText, 1>{{{nullptr, "Result Form", ""}}});
    placeHeading();
}

void ResultWindow::synced() {
    shown_records_ = records_.recordsAdded();
    shown_sources_ = records_.lineSources();
    // A blank line reads as nothing to a screen reader; a record reads as itself.
    for (int i = 0; i < kResultLines; ++i) {
        auto* line = static_cast<QLabel*>(widget(form().controls()[static_cast<std::size_t>(i)].layout().name));
        const QString name = line->text().trimmed().isEmpty() ? tr("Record line %1, empty").arg(i + 1) : QString();
        if (line->accessibleName() != name) line->setAccessibleName(name);
    }
    const QString& newest = static_cast<QLabel*>(widget("LMsg(9)"))->text();
    if (newest.trimmed().isEmpty() || newest == heading_record_) return;
    heading_record_ = newest;
    placeHeading();
}

// The columns are measured on the newest record: the line font is
// proportional, so character columns sit where that record puts them.
void ResultWindow::placeHeading() {
    auto* first = static_cast<QLabel*>(widget("LMsg(0)"));
    const QString record = heading_record_.isEmpty() ? QString::fromLatin1(kSampleRecord) : heading_record_;
    const QFontMetrics metrics(first->font());
    const auto x_at = [&](int column) { return metrics.horizontalAdvance(record.left(column - 1)); };
    const int top = Px(240);
    QList<QRect> places;
    places.reserve(std::ssize(kColumns) + 1);
    places.append(QRect(first->x(), top, std::max(width() - first->x(), x_at(119)), first->height()));
    const QList<QLabel*> names = heading_->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    int next_free = 0;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const Column& c = kColumns[i];
        const int left = x_at(c.first), right = x_at(c.last + 1);
        const int wanted = names[i]->sizeHint().width();
        // A name wider than its column reaches into the blanks before it,
        // but never into the name before it.
        int x = c.right ? std::min(left, right - wanted) : left;
        x = std::max(x, next_free);
        const int w = std::max(wanted, right - x);
        places.append(QRect(x, 0, w, first->height()));
        next_free = x + w + metrics.horizontalAdvance(QLatin1Char(' '));
    }
    // Records of the same widths put the names where they are: nothing moves
    // and nothing is repainted.
    if (places == heading_places_) return;
    heading_places_ = places;
    heading_->setGeometry(places[0]);
    for (qsizetype i = 0; i < names.size(); ++i) names[i]->setGeometry(places[i + 1]);
}

void ResultWindow::setStatus(const QString& text) { status_->setText(text); }

void ResultWindow::resizeEvent(QResizeEvent* event) {
    FormView::resizeEvent(event);
    // The lines reach the window's right edge, so a wider window shows the
    // end of every record (the hashes and the ratio).
    for (int i = 0; i < kResultLines; ++i) {
        QWidget* line = widget(form().controls()[static_cast<std::size_t>(i)].layout().name);
        setViewWidth(line, width() - line->x());
    }
    status_->setGeometry(0, height() - extraHeight(), width(), extraHeight());
}

bool ResultWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick && on_line_double_clicked) {
        for (int i = 0; i < kResultLines; ++i)
            if (watched == widget(form().controls()[static_cast<std::size_t>(i)].layout().name))
                on_line_double_clicked(i);
    }
    return FormView::eventFilter(watched, event);
}

}  // namespace talvoren::forms

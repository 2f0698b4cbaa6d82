/*
 * Puts four pages on the tabs of one top-level window and passes calls between them. The
 * constructor makes the rounds page and wires its callbacks, then adds the tabs, the File menu and
 * the layout, and sizes the window last, since the size comes from the rounds page. Tab 0 has to
 * be that page in its scroll area: showing a hash, the resize filter and the reflow reach it by
 * this index. A resize of the area, a zoom and growth reported by the page all end in the same
 * reflow.
 */
#include "forms/rounds/rounds_window.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

#include "forms/gui/text_zoom.h"
#include "forms/rounds/block_check_page.h"
#include "forms/rounds/difficulty_page.h"
#include "forms/rounds/explanation.h"
#include "forms/rounds/mine_section.h"
#include "forms/rounds/round_terms.h"
#include "forms/rounds/word_table.h"

namespace talvoren::forms {
namespace {

// Table rows 0 to 7 hold H0 to H7 and rows 8 to 71 hold K(0) to K(63). ConstantAt and ConstantName
// must split at the same row, or names and values drift apart.
constexpr int kConstants = 8 + 64;

ConstantRoot ConstantAt(int row) {
    return row < 8 ? InitialHashRoot(static_cast<std::size_t>(row))
                   : RoundConstantRoot(static_cast<std::size_t>(row - 8));
}
QString ConstantName(int row) {
    return row < 8 ? QStringLiteral("H%1").arg(row) : QStringLiteral("K(%1)").arg(row - 8);
}

}  // namespace

RoundsWindow::RoundsWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(tr("Rounds"));
    setObjectName(QStringLiteral("RoundsWindow"));
    setAccessibleName(tr("Rounds"));
    setAccessibleDescription(
        tr("SHA-256 step by step: each round explained, where the constants come from, a block header check, and why "
           "the target moves"));

    rounds_ = new RoundsPage;
    // The member is read when the page asks, not copied here, because the owner can assign it only
    // after this constructor has run. Calling an empty std::function would throw, so an unset one
    // yields an empty HashSource.
    rounds_->latest_hash = [this] { return latest_hash ? latest_hash() : HashSource{}; };
    // The comparison's columns and chart widen the page: it lays itself out again.
    rounds_->on_grown = [this] { reflowRounds(); };
    block_check_ = new BlockCheckPage;
    difficulty_ = new DifficultyPage;

    tabs_ = new QTabWidget;
    tabs_->setObjectName(QStringLiteral("tabs"));
    tabs_->setAccessibleName(tr("Rounds window pages"));
    QScrollArea* rounds_area = Scrolled(rounds_);
    // The page lays itself out for the width it is shown in.
    rounds_area->installEventFilter(this);
    tabs_->addTab(rounds_area, tr("&Rounds"));
    tabs_->addTab(buildConstantsTab(), tr("C&onstants"));
    tabs_->addTab(block_check_, tr("Block chec&k"));
    tabs_->addTab(difficulty_, tr("&Difficulty"));
    // A mined header's first hash, round by round: the 80 bytes are its message.
    block_check_->mineSection()->open_in_rounds = [this](const std::string& header_bytes) {
        rounds_->showHash(HashSource{header_bytes, {}});
        // Raw header bytes read best as hex pairs.
        if (auto* hex = rounds_->findChild<QCheckBox*>(QStringLiteral("hexInput"))) hex->setChecked(true);
        tabs_->setCurrentIndex(0);
    };
    for (int i = 0; i < tabs_->count(); ++i) tabs_->setTabToolTip(i, tabs_->widget(i)->accessibleDescription());

    file_menu_ = new QMenu(tr("File"), this);
    // Added before the slide actions and kept as the insertion mark: addFileActions puts its
    // groups in front of it, so they land above the pictures however late they come.
    slides_start_ = file_menu_->addSeparator();
    file_menu_->addActions(rounds_->slideActions());
    auto* file = new QToolButton;
    file->setObjectName(QStringLiteral("fileMenu"));
    file->setText(tr("File"));
    file->setAccessibleName(tr("File menu"));
    file->setToolTip(tr("Save or open a lesson, print the explanation, export tables and charts for slides"));
    file->setAccessibleDescription(file->toolTip());
    // A tool button does not own its menu; file_menu_ belongs to the window as its child.
    file->setMenu(file_menu_);
    file->setPopupMode(QToolButton::InstantPopup);
    file->setFocusPolicy(Qt::StrongFocus);
    tabs_->setCornerWidget(file, Qt::TopRightCorner);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    resize(fittingSize());
}

QWidget* RoundsWindow::buildConstantsTab() {
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("constantsPage"));
    page->setAccessibleName(tr("Constants"));
    page->setAccessibleDescription(tr("H0..H7 and K(0)..K(63), each with the prime and the root it comes from"));

    // Five characters of row header are enough for the longest name, such as K(63). WordTable also
    // makes an item for each cell, so the loop below sets texts without null checks.
    auto* table = WordTable(fixed, QStringLiteral("constants"), kConstants, 4, 5);
    table->setAccessibleName(tr("Constants"));
    table->setAccessibleDescription(
        tr("Each constant with its prime and root; select one to see how its bits are made"));
    table->setHorizontalHeaderLabels({tr("word"), tr("prime"), tr("root"), tr("fraction")});
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The widths must be set before FitColumns, which adds them up once into a fixed table width.
    table->setColumnWidth(1, FieldWidth(fixed, 5));
    table->setColumnWidth(2, FieldWidth(fixed, 27));
    table->setColumnWidth(3, FieldWidth(fixed, 19));
    QStringList names;
    for (int row = 0; row < kConstants; ++row) {
        const ConstantRoot c = ConstantAt(row);
        names << ConstantName(row);
        table->item(row, 0)->setText(Text(HexWord::fromValue(c.word)));
        table->item(row, 1)->setText(QString::number(c.prime));
        // "√2 = 1.41421356…": the root of the prime, not of the number after it.
        table->item(row, 2)->setText(QStringLiteral("%1%2 = %3…")
                                         .arg(c.degree == 2 ? "√" : "∛")
                                         .arg(c.prime)
                                         .arg(QString::fromStdString(c.root)));
        table->item(row, 3)->setText(QString::fromStdString(c.fraction));
    }
    table->setVerticalHeaderLabels(names);
    FitColumns(table);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    auto* origin = new QTextBrowser;
    origin->setObjectName(QStringLiteral("constantOrigin"));
    origin->setAccessibleName(tr("Origin of the selected constant"));
    origin->setFont(fixed);
    // A root's digits stay on one line, not broken at the point.
    origin->setWordWrapMode(QTextOption::WordWrap);
    // Connected before the setCurrentCell below, so that selecting row 0 already fills the text.
    // Qt reports row -1 when no cell is current, and the last explanation then stays.
    connect(table, &QTableWidget::currentCellChanged, origin, [origin](int row) {
        if (row >= 0)
            origin->setHtml(
                QString::fromStdString(ExplainConstantHtml(ConstantName(row).toStdString(), ConstantAt(row))));
    });
    table->setCurrentCell(0, 0);

    auto* layout = new QHBoxLayout(page);
    layout->addWidget(table);
    layout->addWidget(origin, 1);
    return page;
}

QSize RoundsWindow::fittingSize() const {
    // The rounds page whole where the screen allows; it scrolls inside otherwise.
    QSize want = rounds_->sizeHint() + QSize(60, 90);
    // Each side is limited on its own: with 1366 x 728 available, a wanted 1500 x 600 becomes 1346
    // x 600. Without a screen the wanted size stands.
    if (const QScreen* s = screen()) want = want.boundedTo(s->availableGeometry().size() - QSize(20, 40));
    return want;
}

// Groups keep the order of the calls: after A and then B the menu holds A, separator, B,
// separator, then slides_start_ and the pictures. QMenu by default draws neighbouring separators
// as one.
void RoundsWindow::addFileActions(const QList<QAction*>& actions) {
    file_menu_->insertActions(slides_start_, actions);
    file_menu_->insertSeparator(slides_start_);
}

void RoundsWindow::placeBeside(const QRect& occupied) {
    const QScreen* s = screen();
    if (!s) return;
    const QRect area = s->availableGeometry();
    const QSize size = fittingSize();
    resize(size);
    // QRect::right() is the last column inside, hence the + 1 when placing. With occupied ending
    // at x = 799, an area ending at 1919 and a frame 1010 wide, 799 + 1010 fits and the window
    // goes to x = 800. Ending at 999 it would reach 2009, so the place below is tried next.
    const QSize frame = size + QSize(10, 40);  // room for the window manager's frame
    QPoint at;
    if (occupied.right() + frame.width() <= area.right())
        at = QPoint(occupied.right() + 1, std::max(area.top(), occupied.top()));  // to the right
    else if (occupied.bottom() + frame.height() <= area.bottom())
        at = QPoint(area.left(), occupied.bottom() + 1);  // below
    else
        at = QPoint(std::max(area.left(), area.right() - frame.width()), area.top());  // over as little as it can
    move(at);
}

// The reflow comes last, so that it works on the page after the scaling and after the page has
// dealt with it.
void RoundsWindow::setZoom(double factor) {
    ApplyZoom(this, factor);
    rounds_->zoomed();
    reflowRounds();
}

void RoundsWindow::showHash(const HashSource& source) {
    tabs_->setCurrentIndex(0);
    rounds_->showHash(source);
}

// The filter only listens: the event still goes on to the scroll area. Until the first tab is
// added widget(0) is null, so nothing matches.
bool RoundsWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && watched == tabs_->widget(0)) reflowRounds();
    return QWidget::eventFilter(watched, event);
}

// The cast holds because the constructor puts the result of Scrolled in tab 0. The scroll bar's
// width is taken off whether or not the bar shows, so its coming and going does not change the
// layout: an area 900 wide with a 15 pixel bar gives 885.
void RoundsWindow::reflowRounds() {
    const auto* area = static_cast<QScrollArea*>(tabs_->widget(0));
    rounds_->reflow(area->width() - area->verticalScrollBar()->sizeHint().width());
}

void RoundsWindow::hideEvent(QHideEvent* event) {
    // Nobody watches a hidden window play.
    rounds_->stopPlaying();
    QWidget::hideEvent(event);
}

}  // namespace talvoren::forms

/*
 * Puts the control form on screen with Qt, adding what the control table does not hold: accessible
 * texts, field widths, shortcuts and menus. The tables are keyed by the controls' object names,
 * and the constructor applies them before it builds the actions. Actions either call the form
 * directly or go through the hooks on_show_results, on_show_rounds and after_action, which are
 * tested when triggered and may be left unset. The lambdas hold the form by reference, so it has
 * to outlive the window.
 */
#include "forms/control/control_window.h"

#include <QAction>
#include <QActionGroup>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>

#include <algorithm>

namespace talvoren::forms {
namespace {

// The glossary's meanings; the labels beside the fields are their buddies.
constexpr AccessibleText kAccessible[] = {
    {nullptr, "Control Form",
     "The main window: message, nonce, limit and switches of the nonce search, and its figures"},
    {"CommandMain", "", "One hash, or with Auto on a run until Stop"},
    {"CommandEnd", "", "Ends the program; during a run it reads Stop and stops the run"},
    {"Command1", "", "Opens the Test Form for single word operations"},
    {"Tauto", "Auto mode", "Yes: Calc hashes until Stop. Space, Enter or a click switches Yes and No"},
    {"TMincnt", "Blocks found", "Blocks since the last reset"},
    {"TMsg", "Message", "The message; each hash appends the nonce's digits to it"},
    {"TNonce", "Nonce", "The nonce the next hash uses; empty: the message alone. Moves with every hash"},
    {"TMsg1", "Padded message", "Message and nonce as padded hexadecimal, 128 digits a block"},
    {"THash", "Digest of the latest hash", "64 hexadecimal digits"},
    {"TNumber", "First digest word as a number", "The first 8 digits of the digest read as a number"},
    {"Tcycle", "Cycle: hashes", "Hashes since the last reset or Stop, as counted at the latest block"},
    {"Tio", "IO: write the data file",
     "Yes appends every block record to Talvoren.Data.txt. Space, Enter or a click switches Yes and No"},
    {"TMin", "Minimum", "First digest word of the latest block, as a number"},
    {"TMin1", "Minimum as a hex word", "First digest word of the latest block, 8 hexadecimal digits"},
    {"TTest", "Msg Test: test case", "1 to 5 loads the message and nonce of a test case"},
    {"TNonce1", "Nonce of the latest block", ""},
    {"TDtime", "Delta time", "Seconds from the first to the latest block"},
    {"TContinue", "Continue mode",
     "Yes moves on to the next message when a run ends without Stop. Space, Enter or a click switches Yes and No"},
    {"TAvgCycle", "Seconds per hash", "Delta time divided by the hashes, at the latest block"},
    {"TAvgCnt", "Seconds per block", "Delta time divided by the blocks, at the latest block"},
    {"TVolume", "Volume", "Hashes times the first digest word, at the latest block"},
    {"TAverage", "Average volume", "Average volume of the blocks"},
    {"THLimit", "Limit as a hex word", "8 hexadecimal digits: white when complete, yellow with 7 or 9, red otherwise"},
    {"Tlimit", "Limit as a decimal number",
     "A hash whose first word lies below it is a block; taken up by the next Calc"},
    {"TLowLimit", "Limit as a fraction", "The limit divided by ffffffff"},
};

// The longest text each field shows: the widths of the numbers the search
// and the limit row write, and whole words and digests.
struct Longest {
    // The control's object name as given in the control table; widget() looks it up.
    const char* name;
    // Only measured, never shown. Number texts carry a leading blank, which takes up width as
    // well.
    const char* text;
};
// A row counts by its length, not its value: the largest word, ffffffff, is 4294967295 with 10
// digits, and a digest is 64 digits whichever they are.
constexpr Longest kLongest[] = {
    {"Tauto", "Yes"},
    {"TMincnt", " 32767"},
    {"TNonce", " 4294967295"},
    {"THash", "0000000000000000000000000000000000000000000000000000000000000000"},
    {"TNumber", " 4294967295"},
    {"Tcycle", " 4294967295"},
    {"Tio", "Yes"},
    {"TMin", " 4294967295"},
    {"TMin1", "ffffffff"},
    {"TTest", "5"},
    {"TNonce1", " 4294967295"},
    {"TDtime", " 999999.99"},
    {"TContinue", "Yes"},
    {"TAvgCycle", " 999.9999"},
    {"TAvgCnt", " 999.9999"},
    // A run at limit 000fffff reaches 13 digits within seconds.
    {"TVolume", "999999999999999"},
    {"TAverage", "999999999999999"},
    {"THLimit", "ffffffff"},
    {"Tlimit", " 4294967295"},
    {"TLowLimit", " 1.000000000"},
};

}  // namespace

ControlWindow::ControlWindow(ControlForm& form, QWidget* parent) : FormView(form, parent) {
    // These are the three fields whose click handlers switch between Yes and No.
    for (const char* toggle : {"Tauto", "Tio", "TContinue"}) setToggle(widget(toggle));
    describe(kAccessible);
    for (const Longest& row : kLongest) setLongestText(widget(row.name), QString::fromLatin1(row.text));

    // A bare shortcut and not an action, so it does not appear in the window's context menu as the
    // actions below do.
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this);
    connect(shortcut, &QShortcut::activated, this, [this] {
        if (on_show_results) on_show_results();
    });

    // Kept as a member because the digest field's own menu offers the same action.
    show_rounds_ = new QAction(tr("Show rounds"), this);
    show_rounds_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    show_rounds_->setToolTip(tr("The latest hash round by round"));
    connect(show_rounds_, &QAction::triggered, this, [this] {
        if (on_show_rounds) on_show_rounds();
    });
    // Adding the action to the window makes its shortcut work there and lists it in the context
    // menu, which is built from the window's actions.
    addAction(show_rounds_);

    show_all_ = new QAction(tr("Show all controls"), this);
    show_all_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A));
    show_all_->setToolTip(tr("Enlarge the window to its whole designed area"));
    connect(show_all_, &QAction::triggered, this, &ControlWindow::showAllControls);
    addAction(show_all_);

    new_sequence_ = new QAction(tr("New sequence"), this);
    new_sequence_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    new_sequence_->setToolTip(
        tr("Start the counters and the statistics again, as a changed message does, "
           "keeping the message (between runs)"));
    // The form refuses during a run and the fields are then not synced; after_action is called in
    // both cases.
    connect(new_sequence_, &QAction::triggered, this, [this, &form] {
        if (form.newSequence()) sync();
        if (after_action) after_action();
    });
    addAction(new_sequence_);
    // Holds a submenu and no shortcut; the choice itself is made in the entries below.
    threads_ = new QAction(tr("Hashing threads"), this);
    threads_->setToolTip(tr("How many threads hash the search; the next Calc takes it up"));
    auto* threads_menu = new QMenu(this);
    threads_->setMenu(threads_menu);
    // Filled as it opens: the count may have been set since (--threads).
    connect(threads_menu, &QMenu::aboutToShow, this, [threads_menu, &form] {
        // Removes the entries of the previous opening, which would otherwise pile up.
        threads_menu->clear();
        // An action group is exclusive by default, so one entry at a time carries the check mark.
        auto* group = new QActionGroup(threads_menu);
        const unsigned cores = DefaultSearchThreads();
        // Runs past the core count only to reach a higher number already set. With 8 cores and 12
        // threads the menu offers 1 to 8 and 12, and 9 to 11 are skipped.
        for (unsigned n = 1; n <= std::max(cores, form.threads()); ++n) {
            if (n > cores && n != form.threads()) continue;
            QAction* choice = threads_menu->addAction(n == cores ? tr("%1 (one per core)").arg(n) : QString::number(n));
            choice->setCheckable(true);
            choice->setChecked(n == form.threads());
            choice->setActionGroup(group);
            // n is captured by value because the loop variable is gone by the time the entry is
            // clicked.
            connect(choice, &QAction::triggered, threads_menu, [&form, n] { form.setThreads(n); });
        }
    });
    addAction(threads_);
    // Right-click on the window's background or a caption.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    // The digest field keeps its usual menu (copy, select all) and gains the rounds.
    if (auto* digest = qobject_cast<QLineEdit*>(widget(form[ControlId::Digest].layout().name))) {
        // With this policy the field emits the signal handled below instead of opening its default
        // menu.
        digest->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(digest, &QWidget::customContextMenuRequested, this, [this, digest](const QPoint& at) {
            QMenu* menu = digest->createStandardContextMenu();
            // The caller owns the menu that Qt creates here, and a new one is made for each
            // right-click, so it deletes itself on closing.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->addSeparator();
            // The action still belongs to the window, so it survives the deletion of this menu.
            menu->addAction(show_rounds_);
            // Not exec(): a local loop would hold a running search until the menu closes.
            menu->popup(digest->mapToGlobal(at));
        });
    }
}

// The form opens 5220 wide, which leaves controls such as Tio at 6480 beyond the edge; this brings
// them into view.
void ControlWindow::showAllControls() {
    // Restored first, since a new size would not be seen on a minimised window.
    if (isMinimized()) showNormal();
    // The docked result window follows the resize on its own.
    resize(Px(form().geometry().client_width), Px(form().geometry().client_height));
}

}  // namespace talvoren::forms

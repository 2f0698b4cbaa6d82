#pragma once
// "Rounds": one hash step by step as the engine held it and explained, where
// the constants come from, the block header check, and why the target moves
// (the difficulty's retargets), on four tabs. The window only holds the
// pages; each page is a thin Qt view over its model.

#include <QWidget>

#include <functional>

#include "forms/rounds/rounds_page.h"

class QAction;
class QMenu;
class QTabWidget;

namespace talvoren::forms {

class BlockCheckPage;
class DifficultyPage;

class RoundsWindow : public QWidget {
    Q_OBJECT
public:
    explicit RoundsWindow(QWidget* parent = nullptr);

    // Shows the hash of source from round 0 of its first block; the fields
    // take its message and nonce. A comparison that is on follows it.
    void showHash(const HashSource& source);
    // The control form's latest hash, for the "Latest hash" button.
    std::function<HashSource()> latest_hash;

    const RoundsModel& model() const { return rounds_->model(); }
    bool playing() const { return rounds_->playing(); }
    // The shown word of a cell of the round table (empty when none).
    QString cellText(RoundRow row, RoundColumn column) const { return rounds_->cellText(row, column); }

    // Before it first shows: beside `occupied` (the other windows' frames)
    // where the screen has room for it, else where it covers them least, and
    // never larger than the screen.
    void placeBeside(const QRect& occupied);

    // "File" at the right of the tabs, the window's menu in sight: the
    // program's groups (the lesson, the handouts) go above the pictures for
    // slides, each group closed by a separator.
    void addFileActions(const QList<QAction*>& actions);
    QMenu* fileMenu() const { return file_menu_; }
    // The round table, schedule and difference chart for slides.
    const QList<QAction*>& slideActions() const { return rounds_->slideActions(); }

    // Text zoom (TextZoom): fonts, tables and fields `factor` times their
    // built size; the page lays itself out again.
    void setZoom(double factor);

protected:
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildConstantsTab();
    QSize fittingSize() const;
    // The rounds page laid out for the width of its scroll area.
    void reflowRounds();

    QTabWidget* tabs_;
    RoundsPage* rounds_;
    BlockCheckPage* block_check_;
    DifficultyPage* difficulty_;
    QMenu* file_menu_;
    QAction* slides_start_;  // the separator above the pictures
};

}  // namespace talvoren::forms

/*
 * Saves the state of the program's windows as a lesson file and brings it back. Capturing reads
 * the Rounds window's widgets and the control form into a Lesson; applying writes the same widgets
 * and presses their buttons, so the object names used on both sides must agree. Applying depends
 * on order: the control form comes first, then the other windows, then the Rounds window, whose
 * message must be shown before its block and round can be chosen. File functions return an empty
 * string for success and otherwise a sentence for the user.
 */
#include "app/lessons.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QTabWidget>

#include "app/program.h"
#include "forms/rounds/difficulty_page.h"

namespace talvoren::forms {
namespace {

std::string S(const QString& s) { return s.toStdString(); }
QString Q(const std::string& s) { return QString::fromStdString(s); }

// The Rounds window's controls, found by their object names.
template <class W>
W* Child(QWidget& window, const char* name) {
    // Null when no child has both this name and this type. Callers test for it, so a renamed
    // widget is skipped quietly instead of crashing; rename it here as well.
    return window.findChild<W*>(QLatin1String(name));
}

// Pairs the tab's name in a lesson with the page's object name. Capturing looks it up from page to
// lesson, applying from lesson to page, so each value must be unique in its column.
struct TabName {
    const char* lesson;
    const char* page;
};
constexpr TabName kTabs[] = {{"rounds", "roundsPage"},
                             {"constants", "constantsPage"},
                             {"block_check", "blockCheckPage"},
                             {"difficulty", "difficultyPage"}};

// Null for an unknown name, which CaptureLesson passes over.
QWidget* WindowNamed(Program& p, const std::string& name) {
    if (name == "rounds") return &p.roundsWindow();
    if (name == "result") return &p.resultWindow();
    if (name == "test") return &p.testWindow();
    if (name == "statistics") return &p.statisticsWindow();
    if (name == "exercises") return &p.exercisesWindow();
    return nullptr;
}

// A click flips the switch, so it is clicked only when its state differs. A field reading "No"
// with on = true gives false != true and one click; a second call then finds "Yes" and does
// nothing. Any text other than "Yes" counts as off.
void SetSwitch(Control& field, bool on) {
    if ((field.text() == "Yes") != on) field.click();
}

void ApplyRounds(Program& p, const LessonRounds& r) {
    RoundsWindow& w = p.roundsWindow();
    auto* hex = Child<QCheckBox>(w, "hexInput");
    auto* message = Child<QLineEdit>(w, "message");
    auto* nonce = Child<QLineEdit>(w, "nonce");
    // Without these three inputs no hash can be set up, so the window is left untouched. The
    // widgets further down are optional one by one.
    if (!hex || !message || !nonce) return;
    if (!r.hex_bytes) {
        hex->setChecked(false);
        // An empty nonce goes in as empty text and does not pass through NonceTextOf.
        p.showRounds(HashSource{r.message, r.nonce.empty() ? "" : *NonceTextOf(r.nonce)});
    } else {
        p.showRounds(HashSource{});
        // Hex input goes through the window's own fields and button instead of a HashSource. The
        // box is ticked before the texts are set, and the button is pressed last, when all three
        // are in place.
        hex->setChecked(true);
        message->setText(Q(r.message));
        nonce->setText(Q(r.nonce));
        if (auto* show = Child<QPushButton>(w, "show")) show->click();
    }
    if (auto* compare = Child<QCheckBox>(w, "compare")) {
        compare->setChecked(r.compare);
        // The second message and nonce are touched only when comparing is on; otherwise the fields
        // keep what they held.
        if (r.compare) {
            if (auto* m2 = Child<QLineEdit>(w, "message2")) m2->setText(Q(r.compare_message));
            if (auto* n2 = Child<QLineEdit>(w, "nonce2")) n2->setText(Q(r.compare_nonce));
            if (auto* b = Child<QPushButton>(w, "compareButton")) b->click();
        }
    }
    // Lesson blocks count from 1, so block 3 takes two clicks (b = 1 and 2) and block 1 none. A
    // block number beyond the hash stops where the button becomes disabled. This has to follow the
    // showing of the message, which decides how many blocks there are.
    if (auto* next_block = Child<QPushButton>(w, "nextBlock"))
        for (int b = 1; b < r.block && next_block->isEnabled(); ++b) next_block->click();
    // The spin box clamps the value to its own range.
    if (auto* round = Child<QSpinBox>(w, "round")) round->setValue(r.round);
    if (auto* bits = Child<QCheckBox>(w, "binary")) bits->setChecked(r.bits);
    // An empty header checks the reference block, with the nonce when one is given.
    if (auto* header = Child<QLineEdit>(w, "header")) {
        header->setText(Q(r.header));
        if (auto* header_nonce = Child<QLineEdit>(w, "headerNonce")) header_nonce->setText(Q(r.header_nonce));
        if (auto* check = Child<QPushButton>(w, "check")) check->click();
    }
    // The lesson's chain, or the tab's own.
    if (auto* page = Child<DifficultyPage>(w, "difficultyPage")) {
        // An empty string in the lesson means the default, matching CaptureLesson, which leaves
        // defaults out. Filling the default in here also clears a chain left by an earlier lesson.
        if (auto* steps = Child<QLineEdit>(w, "hashRateSteps"))
            steps->setText(Q(r.retarget_steps.empty() ? DifficultyModel::kDefaultSteps : r.retarget_steps));
        if (auto* seed = Child<QLineEdit>(w, "retargetSeed"))
            seed->setText(Q(r.retarget_seed.empty() ? DifficultyModel::kDefaultSeed : r.retarget_seed));
        // Runs after both fields are set, so that steps and seed of the same lesson go into one
        // chain.
        page->simulate();
    }
    // Chosen last, after all pages are filled. A name that is not in kTabs leaves the current tab
    // in front.
    if (auto* tabs = Child<QTabWidget>(w, "tabs"))
        for (const TabName& t : kTabs)
            if (r.tab == t.lesson)
                if (auto* page = tabs->findChild<QWidget*>(QLatin1String(t.page))) tabs->setCurrentWidget(page);
}

void ApplyControl(Program& p, const LessonControl& c) {
    ControlForm& m = p.model();
    // The nonce last: a new message and the switches reset the counters.
    m[ControlId::Message].setText(c.message);
    // A lesson without a limit keeps the one already in the form.
    if (!c.limit.empty()) m[ControlId::LimitHex].setText(c.limit);
    SetSwitch(m[ControlId::AutoSwitch], c.auto_on);
    SetSwitch(m[ControlId::IoSwitch], c.io_on);
    SetSwitch(m[ControlId::ContinueSwitch], c.continue_on);
    m[ControlId::Nonce].setText(c.nonce);
    // The fields were changed directly in the model, so the sync waits until the last of them is
    // set.
    p.syncAll();
}

// Nothing is read before the size is known, so a huge file costs nothing.
QString ReadFileOf(const QString& path, std::string& bytes) {
    // Returns an empty string and fills bytes on success, or returns the reason as a phrase that
    // OpenLessonFile puts into its sentence.
    const QFileInfo info(path);
    if (!info.exists()) return "no such file";
    if (!info.isFile()) return "not a file";
    if (static_cast<std::uint64_t>(info.size()) > kMaxLessonBytes)
        return QString("the file is larger than 1 MB (%1 bytes)").arg(info.size());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return file.errorString();
    // The file may grow after its size was checked, so the read has its own bound. The one extra
    // byte keeps an oversized file distinguishable from one that exactly fills the limit.
    const QByteArray data = file.read(static_cast<qint64>(kMaxLessonBytes) + 1);
    bytes.assign(data.constData(), static_cast<std::size_t>(data.size()));
    return {};
}

}  // namespace

// Changes nothing in the windows. Title and text stay empty here; the save action fills them in
// afterwards.
Lesson CaptureLesson(Program& p) {
    Lesson l;
    RoundsWindow& w = p.roundsWindow();
    LessonRounds r;
    // A missing widget reads as empty text, and in the next helper as unticked, so a capture
    // always completes.
    const auto text = [&](const char* name) {
        auto* e = Child<QLineEdit>(w, name);
        return e ? S(e->text()) : std::string();
    };
    const auto checked = [&](const char* name) {
        auto* c = Child<QCheckBox>(w, name);
        return c && c->isChecked();
    };
    r.message = text("message");
    r.hex_bytes = checked("hexInput");
    r.nonce = text("nonce");
    r.compare = checked("compare");
    if (r.compare) {
        r.compare_message = text("message2");
        r.compare_nonce = text("nonce2");
    }
    // The model counts blocks from 0 and the lesson from 1: index 0 is saved as 1, which
    // ApplyRounds turns into no clicks.
    r.block = static_cast<int>(w.model().block()) + 1;
    if (auto* round = Child<QSpinBox>(w, "round")) r.round = round->value();
    r.bits = checked("binary");
    r.header = text("header");
    r.header_nonce = text("headerNonce");
    // The chain shown, when it is not the tab's own: the defaults stay out
    // of the file.
    if (auto* page = Child<DifficultyPage>(w, "difficultyPage")) {
        // Read from the page's model, not from the two line edits that ApplyRounds fills.
        const DifficultyModel& d = page->model();
        if (d.shownSteps() != DifficultyModel::kDefaultSteps) r.retarget_steps = d.shownSteps();
        if (d.shownSeed() != DifficultyModel::kDefaultSeed) r.retarget_seed = d.shownSeed();
    }
    if (auto* tabs = Child<QTabWidget>(w, "tabs"))
        for (const TabName& t : kTabs)
            if (tabs->currentWidget() && tabs->currentWidget()->objectName() == QLatin1String(t.page)) r.tab = t.lesson;
    // Stored even when the Rounds window is hidden. ApplyLesson uses it only if "rounds" is also
    // among the windows listed below.
    l.rounds = r;

    ControlForm& m = p.model();
    // Filled by position, so this order must follow the fields of LessonControl: message, nonce,
    // limit, then the auto, I/O and continue switches. The three switches are all bools, and
    // swapping them would still compile.
    l.control = LessonControl{m[ControlId::Message].text(),           m[ControlId::Nonce].text(),
                              m[ControlId::LimitHex].text(),          m[ControlId::AutoSwitch].text() == "Yes",
                              m[ControlId::IoSwitch].text() == "Yes", m[ControlId::ContinueSwitch].text() == "Yes"};
    for (const std::string& name : LessonWindowNames())
        if (QWidget* window = WindowNamed(p, name); window && window->isVisible()) l.windows.push_back(name);
    return l;
}

// Windows that the lesson does not list are left as they are, not closed, and names unknown here
// are ignored.
void ApplyLesson(Program& p, const Lesson& l) {
    if (l.control) ApplyControl(p, *l.control);
    for (const std::string& name : l.windows) {
        if (name == "rounds") continue;  // shown with its hash below
        if (name == "statistics")
            p.showStatistics();
        else if (name == "exercises")
            p.showExercises();
        else if (name == "result")
            p.showWindow(FormId::Result);
        else if (name == "test")
            p.showWindow(FormId::Test);
    }
    // The Rounds window needs both its name in the list and its data. With the name alone it is
    // not opened, since the loop above skipped it.
    const bool rounds_open = std::ranges::find(l.windows, std::string("rounds")) != l.windows.end();
    if (l.rounds && rounds_open) ApplyRounds(p, *l.rounds);
}

QString OpenLessonFile(Program& p, const QString& path) {
    const QString name = QFileInfo(path).fileName();
    std::string bytes;
    QString problem = ReadFileOf(path, bytes);
    // Stays without a lesson when the file could not be read, so read errors and parse errors
    // leave through the same return below. Nothing is applied in either case.
    LessonRead read;
    if (problem.isEmpty()) {
        read = ReadLesson(bytes);
        problem = Q(read.problem);
    }
    if (!read.lesson) return "Cannot open the lesson " + name + ": " + problem + ".";
    ApplyLesson(p, *read.lesson);
    if (!read.lesson->title.empty() || !read.lesson->text.empty()) {
        auto* box = new QMessageBox(QMessageBox::Information, Q(read.lesson->title), Q(read.lesson->text),
                                    QMessageBox::Ok, &p.controlWindow());
        // open() returns at once, so the box outlives this function and must free itself when
        // closed.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setObjectName("LessonText");
        box->open();  // not exec(): the windows stay usable beside it
    }
    return {};
}

QString SaveLessonFile(const Lesson& lesson, const QString& path) {
    // QSaveFile writes to a temporary file and replaces the target only in commit(). A failed
    // open, a short write or a failed commit each end in the message, and an existing lesson stays
    // intact.
    QSaveFile file(path);
    const QByteArray bytes = QByteArray::fromStdString(WriteLesson(lesson));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return "Cannot save the lesson " + QFileInfo(path).fileName() + ": " + file.errorString() + ".";
    return {};
}

// Lists candidates without checking that they exist; the open action does that. Order matters
// there, because the last existing folder wins.
QStringList LessonFolders() {
    const QDir bin(QCoreApplication::applicationDirPath());
    QStringList folders{bin.absoluteFilePath("../share/talvoren/lessons")};
#ifdef TALVOREN_SOURCE_LESSONS
    folders << QStringLiteral(TALVOREN_SOURCE_LESSONS);
#endif
    return folders;
}

void AddLessonActions(Program& p) {
    // Both helpers are copied into the connections but hold the Program by reference, so it must
    // outlive the windows' actions.
    const auto save = [&p](QWidget* parent) {
        bool ok = false;
        const QString title =
            QInputDialog::getText(parent, "Save lesson", "Title the learner sees:", QLineEdit::Normal, QString(), &ok);
        // Only a cancelled dialog stops here. An empty title confirmed with OK goes on to the
        // check by LessonProblem.
        if (!ok) return;
        const QString text =
            QInputDialog::getMultiLineText(parent, "Save lesson", "Text shown when the lesson opens:", QString(), &ok);
        if (!ok) return;
        const QString path =
            QFileDialog::getSaveFileName(parent, "Save lesson", "lesson.talvoren", "Lessons (*.talvoren)");
        if (path.isEmpty()) return;
        // Captured after the dialogs, so cancelling any of them costs nothing and the lesson holds
        // the state at the moment of saving.
        Lesson lesson = CaptureLesson(p);
        lesson.title = S(title);
        lesson.text = S(text);
        // An invalid lesson is reported before the disk is touched, so it cannot replace a good
        // file.
        if (const QString problem = LessonProblem(lesson).empty()
                                        ? SaveLessonFile(lesson, path)
                                        : Q("Cannot save the lesson: " + LessonProblem(lesson));
            !problem.isEmpty())
            QMessageBox::warning(parent, "Save lesson", problem);
    };
    const auto open = [&p](QWidget* parent) {
        const QStringList folders = LessonFolders();
        // The loop runs on after a match: if both the installed and the source folder exist, the
        // dialog starts in the source folder. If neither does, it stays empty and the dialog picks
        // its own start.
        QString start;
        for (const QString& f : folders)
            if (QFileInfo(f).isDir()) start = f;
        const QString path = QFileDialog::getOpenFileName(parent, "Open lesson", start, "Lessons (*.talvoren)");
        if (path.isEmpty()) return;
        if (const QString problem = OpenLessonFile(p, path); !problem.isEmpty())
            QMessageBox::warning(parent, "Open lesson", problem);
    };
    // Each window gets its own pair of actions, with dialogs parented to it. The casts give the
    // braced list one element type, which the loop needs.
    for (QWidget* w : {static_cast<QWidget*>(&p.roundsWindow()), static_cast<QWidget*>(&p.controlWindow())}) {
        auto* save_action = new QAction("Save lesson…", w);
        save_action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
        // Both windows use the same keys. Limiting each shortcut to its own window keeps them from
        // clashing; application-wide, Qt would find the key ambiguous and trigger neither action.
        save_action->setShortcutContext(Qt::WindowShortcut);
        QObject::connect(save_action, &QAction::triggered, w, [save, w] { save(w); });
        auto* open_action = new QAction("Open lesson…", w);
        open_action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
        open_action->setShortcutContext(Qt::WindowShortcut);
        QObject::connect(open_action, &QAction::triggered, w, [open, w] { open(w); });
        w->addAction(save_action);
        w->addAction(open_action);
        // In the Rounds window's File menu as well, where they are seen.
        if (w == &p.roundsWindow()) p.roundsWindow().addFileActions({save_action, open_action});
    }
}

}  // namespace talvoren::forms

/*
 * Turns a recorded hash into HTML and sends that HTML to paper or to a PDF. The HTML builders work
 * on the recording alone, and the two output functions share one layout helper, so a page reads
 * alike on both routes. AddHandoutActions ties them to the windows: each handler fetches its
 * content when it is triggered, so it follows whatever hash and step are shown then. An empty
 * string stands for "no hash yet" and ends a handler before any dialog opens.
 */
#include "app/handouts.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextDocument>

#include "app/program.h"
#include "forms/rounds/explanation.h"
#include "forms/rounds/rounds_model.h"

namespace talvoren::forms {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The message is escaped because it goes into markup: a message like "<b>" must print as typed and
// not turn the heading bold. A nonce of nothing but blanks trims to empty, and the ", nonce" part
// is then left out.
QString HashHeading(const HashRecording& hash) {
    QString nonce = Q(hash.source.nonce_text).trimmed();
    return "<h2>SHA-256 of “" + Q(hash.source.message).toHtmlEscaped() + "”" +
           (nonce.isEmpty() ? QString() : ", nonce " + nonce) + "</h2><p>digest <tt>" + Q(DigestText(hash.digest)) +
           "</tt></p>";
}

// The block counts from 0, and at() throws for one that was not recorded. The last block is judged
// by block_count, not by the number of recordings: with a count of 3 only index 2 is last, even if
// fewer blocks were recorded.
QString StepHtml(const HashRecording& hash, std::size_t block, int step) {
    const BlockRecording& b = hash.blocks.at(block);
    const bool last = block + 1 == hash.block_count;
    return Q(step == kFinalAddition ? ExplainFinalAdditionHtml(b, last) : ExplainRoundHtml(b, step));
}

// Takes the base class of QPdfWriter and QPrinter, so both outputs run through here. The document
// gets no page size of its own, which leaves print() to break the pages to fit the device.
void PrintDocument(const QString& html, QPagedPaintDevice& device) {
    QTextDocument doc;
    QFont font("Sans Serif");
    font.setPointSizeF(9.5);
    doc.setDefaultFont(font);
    doc.setHtml(html);
    doc.print(&device);
}

}  // namespace

QString StepHandoutHtml(const HashRecording& hash, std::size_t block, int step) {
    return HashHeading(hash) + "<p>block " + QString::number(block + 1) + " of " + QString::number(hash.block_count) +
           "</p>" + StepHtml(hash, block, step);
}

QString WholeHashHandoutHtml(const HashRecording& hash) {
    QString html = HashHeading(hash);
    // Put before each step, the first one too, so the heading has a page to itself. The inner loop
    // includes kFinalAddition, which gives kFinalAddition + 1 sections for each recorded block.
    const QString page_break = "<div style=\"page-break-before: always\"></div>";
    for (std::size_t block = 0; block < hash.blocks.size(); ++block) {
        for (int step = 0; step <= kFinalAddition; ++step) {
            html += page_break + "<p>block " + QString::number(block + 1) + "</p>" + StepHtml(hash, block, step);
        }
    }
    return html;
}

bool WritePdf(const QString& html, const QString& path, const QString& title) {
    // An old file must go first: if the writer then fails to open the path, a leftover would pass
    // the size test below and count as success. The old PDF is therefore lost even when the export
    // fails.
    QFile::remove(path);
    {
        // The inner scope destroys the writer before the file is measured, so the size is that of
        // the finished file. A missing file has size 0 and so reports failure too.
        QPdfWriter writer(path);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        writer.setTitle(title);
        writer.setCreator("Talvoren");
        PrintDocument(html, writer);
    }
    return QFileInfo(path).size() > 0;
}

void PrintHtml(const QString& html, QWidget* parent) {
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted) return;
    PrintDocument(html, printer);
}

void AddHandoutActions(Program& p) {
    RoundsWindow& rounds = p.roundsWindow();
    // Copied into the handlers below, but it holds the window by reference. That is sound because
    // the actions are the window's children and the window is the connections' context, so they
    // end with it.
    const auto current = [&rounds]() -> QString {
        const RoundsModel& m = rounds.model();
        if (!m.hasHash()) return {};
        return StepHandoutHtml(m.first(), m.block(), m.step());
    };
    auto* print = new QAction("Print explanation…", &rounds);
    print->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    QObject::connect(print, &QAction::triggered, &rounds, [current, &rounds] {
        if (const QString html = current(); !html.isEmpty()) PrintHtml(html, &rounds);
    });
    auto* pdf = new QAction("Export explanation as PDF…", &rounds);
    QObject::connect(pdf, &QAction::triggered, &rounds, [current, &rounds] {
        // Taken before the file dialog opens, so the PDF holds the step that was shown when the
        // action was chosen.
        const QString html = current();
        if (html.isEmpty()) return;
        const QString path = QFileDialog::getSaveFileName(&rounds, "Export PDF", "step.pdf", "PDF files (*.pdf)");
        if (!path.isEmpty() && !WritePdf(html, path, "Talvoren: one step"))
            QMessageBox::warning(&rounds, "Export PDF", "Could not write " + path + ".");
    });
    auto* whole = new QAction("Export whole hash as PDF…", &rounds);
    QObject::connect(whole, &QAction::triggered, &rounds, [&rounds] {
        if (!rounds.model().hasHash()) return;
        const QString path = QFileDialog::getSaveFileName(&rounds, "Export PDF", "hash.pdf", "PDF files (*.pdf)");
        // The whole document is built only once a path is chosen, so cancelling the dialog costs
        // no layout of all the steps.
        if (!path.isEmpty() && !WritePdf(WholeHashHandoutHtml(rounds.model().first()), path, "Talvoren: a hash"))
            QMessageBox::warning(&rounds, "Export PDF", "Could not write " + path + ".");
    });
    // A shortcut works only through a widget that holds its action, so the window itself gets the
    // one action with a key.
    rounds.addAction(print);
    rounds.addFileActions({print, pdf, whole});
    // The explanation's menu keeps copying and gains the handouts.
    if (auto* explanation = rounds.findChild<QTextBrowser*>(QLatin1String("explanation"))) {
        // With this policy the browser emits the signal below instead of opening its own menu.
        explanation->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(explanation, &QWidget::customContextMenuRequested, explanation,
                         [explanation, print, pdf, whole, &rounds](const QPoint& at) {
                             QMenu* menu = explanation->createStandardContextMenu(at);
                             // The caller owns the standard menu, and popup() returns at once, so
                             // the menu has to live on the heap and delete itself when it closes.
                             menu->setAttribute(Qt::WA_DeleteOnClose);
                             menu->addSeparator();
                             menu->addAction(print);
                             menu->addAction(pdf);
                             menu->addAction(whole);
                             menu->addSeparator();
                             menu->addActions(rounds.slideActions());
                             menu->popup(explanation->mapToGlobal(at));
                         });
    }

    ExercisesWindow& exercises = p.exercisesWindow();
    auto* print_sheet = new QPushButton("P&rint…");
    print_sheet->setAccessibleName("Print the sheet");
    QObject::connect(print_sheet, &QPushButton::clicked, &exercises,
                     [&exercises] { PrintHtml(exercises.sheetHtml(false), &exercises); });
    exercises.addFooterButton(print_sheet);
}

}  // namespace talvoren::forms

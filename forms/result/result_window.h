#pragma once
#include <QList>
#include <QRect>

#include <array>
#include <cstdint>
#include <functional>

#include "forms/gui/form_view.h"
#include "forms/result/result_form.h"

class QLabel;

namespace talvoren::forms {

class ResultWindow : public FormView {
    Q_OBJECT
public:
    explicit ResultWindow(ResultForm& form, QWidget* parent = nullptr);

    // A double-click on a line; the line's number, 0 to 9.
    std::function<void(int line)> on_line_double_clicked;

    // The line below the records that tells how fast a run goes.
    QLabel* statusLine() const { return status_; }
    // The column names above the records, one label per column.
    QWidget* heading() const { return heading_; }
    void setStatus(const QString& text);
    // The form's record count when the lines were last copied to the window:
    // during a run they follow the records a few times a second, not at once.
    std::uint64_t shownRecords() const { return shown_records_; }
    // The message and nonce of the record a line shows; none for a blank line.
    const ResultForm::Source& shownSource(int line) const { return shown_sources_.at(static_cast<std::size_t>(line)); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void synced() override;

private:
    void placeHeading();

    ResultForm& records_;
    std::uint64_t shown_records_ = 0;
    std::array<ResultForm::Source, kResultLines> shown_sources_;
    QLabel* status_;
    QWidget* heading_;
    QString heading_record_;       // the record the heading's columns were measured on
    QList<QRect> heading_places_;  // where its names were put
};

}  // namespace talvoren::forms

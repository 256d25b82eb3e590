#pragma once

#include <QWidget>

namespace lv::ui {
class PagedGrid;
}

namespace lv::shell {

// "Журнал событий": the event log, read-only, oldest event first, with the
// name of the user who caused each event. Events of users since deleted are
// shown with an empty name. Rows are read a page at a time, so a log of
// years opens at once.
class TfrmGurMes : public QWidget {
    Q_OBJECT
public:
    explicit TfrmGurMes(QWidget* parent = nullptr);

    // Reads the log again; the current row stays (the same event when it is
    // still there).
    void btnRefreshClick();
    ui::PagedGrid* grid() const { return m_grid; }

    QSize sizeHint() const override { return {900, 480}; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    // The action and its detail shown whole: their columns grow to the
    // longest text on the screen.
    void fitTexts();

    ui::PagedGrid* m_grid;
};

} // namespace lv::shell

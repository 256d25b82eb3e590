#pragma once

#include "shell/Dispatch.h"
#include "shell/JournalQuery.h"

#include <QWidget>

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QToolBar;
class QToolButton;

namespace lv::ui {
class PagedGrid;
}

namespace lv::shell {

// The journal of documents: the documents of the chosen kinds within a
// period, in date order, from which documents are opened, created, copied,
// unposted and deleted, and sales and invoices entered on the basis of the
// current one. Two exist, the general journal (kind 15) and the additional
// one (kind 30), each with its own period, kinds and place on the screen.
class TfrmGurnal : public QWidget, public JournalWindow {
    Q_OBJECT
public:
    // `journalKind`: spr::Gurnal or spr::DopGurnal; its geometry is read here.
    explicit TfrmGurnal(int journalKind, QWidget* parent = nullptr);

    // Takes the journal's period, kinds and title from the settings and
    // lists its documents.
    void OpenGurnal(int journalKind);
    // Lists anew from the kinds and the period; the first row current.
    void RefreshWork();
    // Reads again keeping the current row.
    void RefreshGurnal();

    const journal::Selection& selection() const { return m_sel; }
    const QString& title() const { return m_title; }
    ui::PagedGrid* grid() const { return m_grid; }
    // The current row's kind and ID (0 when the journal is empty).
    int currentKind() const;
    int currentId() const;

    // Commands.
    void btnNewRecClick();
    void btnEditRecClick();
    void btnDelRecClick();
    void btnCopyDOCClick();
    void btnDiapazonClick();
    void btnSelectDocClick();
    void N_NaOsnClick();
    void N_NoProvDocPPClick();
    // Enables the pop-up menu's items for the current row (when it opens).
    void updatePopup();
    QMenu* popupMenu() const { return m_popup; }

    // JournalWindow
    int journalKind() const override { return m_kind; }
    void refreshGurnal() override { RefreshGurnal(); }

    QSize sizeHint() const override { return m_size; }

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void buildToolBar(QToolBar* bar);
    void buildPopup();
    void applySearch();
    void fitNames();
    void storeSettings();
    QPoint dialogPlace() const;
    bool hasRows() const;

    int m_kind;
    QString m_title;
    journal::Selection m_sel;
    QSize m_size;
    QPoint m_pos;
    bool m_placed = false;

    QToolBar* m_bar;
    ui::PagedGrid* m_grid;
    QComboBox* m_searchField;
    QLineEdit* m_findStr;
    QMenu* m_popup;
    QAction* m_miNew;
    QAction* m_miEdit;
    QAction* m_miDel;
    QAction* m_miCopy;
    QAction* m_miNaOsn;
    QAction* m_miUnpost;
};

} // namespace lv::shell

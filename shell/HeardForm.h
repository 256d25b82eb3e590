#pragma once

#include "core/ui/PluginHost.h"

#include <QColor>
#include <QMainWindow>
#include <QStringList>

#include <functional>
#include <map>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTimer;
class QToolBar;
class QToolButton;

namespace lv::ui {
class DateEdit;
}

namespace lv::shell {

// Main window of the back office: the MDI frame with the main menu, the
// quick-launch bar, the status bar and the dispatchers that open every
// working window. It is created hidden; the login window shows it.
class THeardForm : public QMainWindow {
    Q_OBJECT
public:
    explicit THeardForm(QWidget* parent = nullptr);
    ~THeardForm() override;

    QMdiArea* mdiArea() const { return m_mdi; }
    // A menu item or tool button by its name (N_SaveDB, btnRepOst, ...).
    QAction* action(const QString& name) const;
    QLabel* statusPanel(int i) const { return m_status[i]; }
    QToolBar* quickLaunchBar() const { return m_cbTop; }
    int sessionId() const { return m_sessionId; }
    // The plug-in modules of the settings file (the parameters window adds to them).
    ui::PluginHost& pluginHost() { return m_plugins; }

    // ---- after login ------------------------------------------------------
    // The show handler; runs once, when the login window shows the window.
    void FormShow();
    void SetUserLevel(int level);
    int GetUserLevel() const;
    // The session heartbeat, every minute.
    void tmrCONTimer();

    // ---- dispatch ---------------------------------------------------------
    QWidget* OpenDoc(int kind, int id, const QString& text = {}, int baseId = 0, int baseKind = 0);
    QWidget* OpenSpr(int kind, int mode, QWidget* control, int ownerTag);
    bool FindSelSpr(int ownerTag, int kind, QWidget* control);
    bool ShowChildByTag(int tag);
    bool ShowChildByClass(const QMetaObject& cls);
    void RefreshSprByKind(int kind);
    void RefreshDblSpr(int kind, int code);
    void RefreshSprByTag(int tag);
    // The working windows: the inner widget of each MDI child, in order.
    QList<QWidget*> childForms() const;

    // ---- commands ---------------------------------------------------------
    void N_SaveDBClick();
    void N9Click();
    void N_PanFastStartClick();
    void N_ClearCloseMESClick();
    // The batches' kept balances against the movements, rebuilt on a Yes.
    void N_CheckBalancesClick();
    void N_AboutClick();
    void tileHorizontally();
    void tileVertically();

    // ---- reminders ----------------------------------------------------------
    // Rebuilds the labels of the open reminders that are due.
    void RefreshMessages();
    // A label double-clicked: its reminder in the panel, to read and close.
    void LabelMessageClick(int messageId);
    // The panel emptied for a new reminder.
    void N_New_MESClick();
    void btnSaveMESClick();
    void btnCloseMESClick();
    void btnFontMESClick();
    void cpMyMESButtonClick();
    const QList<QLabel*>& messageLabels() const { return m_messageLabels; }
    QFrame* messagePanel() const { return m_cpMyMES; }
    // The reminder the panel shows; 0 for a new one.
    int shownMessage() const { return m_shownMessage; }

signals:
    // The window has closed (the program ends).
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Esc that no control of a working window took closes that window.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Source { None, Form, Spr, Modal, Own };
    struct Command {
        QAction* action = nullptr;
        Source source = Source::None;
        int kind = 0;
        QString modal;
        bool allowed = true; // by the user's rights
    };

    void FormCreate();
    bool FormCloseQuery();
    void FormClose();
    void buildMenus();
    void buildToolBars();
    void buildStatusBar();
    QAction* addCommand(QMenu* menu, const QString& name, const QString& caption, const QKeySequence& key,
                        Source source, int kind = 0, const QString& modal = {});
    QAction* addToolCommand(QToolBar* bar, const QString& name, const QString& caption, const QString& hint, int iconId,
                            Source source, int kind);
    void runCommand(const Command& c);
    void updateCommandStates();
    void setCommandAllowed(const QString& name, bool allowed);
    void setItemVisible(const QString& name, bool visible);
    QAction* addSeparator(QWidget* menuOrBar, const QString& name);
    void fillWindowMenu();
    void clearScratchTablesIfExclusive();
    void openSharedDiscountDatabase();
    void restoreGeometry();
    QMdiSubWindow* subWindowOf(QWidget* form) const;
    QWidget* addChild(QWidget* form);
    void bringForward(QWidget* form);
    void setStatus(const QString& text);
    bool closeChildren();
    void buildMessagePanel();
    void placeMessages();
    void placeMessagePanel();
    void openMessagePanel(const QString& caption, bool editable);
    // The reminder labels' double clicks and the work area's resizing.
    bool messageEvent(QObject* o, QEvent* e);
    void setMessageFont(const QFont& font, const QColor& color);

    QMdiArea* m_mdi;
    QToolBar* m_cbTop = nullptr;
    QLabel* m_status[2] = {nullptr, nullptr};
    QMenu* m_windowMenu = nullptr;
    QAction* m_closeChild = nullptr;
    QTimer* m_tmrCON;
    std::map<QString, Command> m_commands;
    std::map<QString, QAction*> m_named; // every named item, separators included
    ui::PluginHost m_plugins;
    int m_sessionId = 0;
    int m_tick = 0;
    bool m_shown = false;

    QList<QLabel*> m_messageLabels;
    QFrame* m_cpMyMES = nullptr;
    QLabel* m_cpCaption = nullptr;
    ui::DateEdit* m_dtDateNES = nullptr;
    QSpinBox* m_edtRdMES = nullptr;
    QLineEdit* m_edtLiteMyMes = nullptr;
    QPlainTextEdit* m_mMyMessage = nullptr;
    QPushButton* m_btnFontMES = nullptr;
    QPushButton* m_btnSaveMES = nullptr;
    QPushButton* m_btnCloseMES = nullptr;
    QColor m_mesColor;
    int m_shownMessage = 0;
};

} // namespace lv::shell

// The till window: its controls, start, show, close, heartbeat and levels.
#include "cashdesk/UnitKassa.h"

#include "cashdesk/KassaFiscal.h"

#include "cashdesk/UnitBlock.h"
#include "cashdesk/fiscal/FiscalPrinting.h"
#include "core/app/AplConf.h"
#include "core/app/AplConfK.h"
#include "core/app/Globals.h"
#include "core/app/StartValues.h"
#include "core/db/Ports.h"
#include "core/db/Query.h"
#include "core/lang/LangIni.h"
#include "core/params/ParApl.h"
#include "core/serial/ScanPort.h"
#include "core/services/Currency.h"
#include "core/services/EventLog.h"
#include "core/services/Sessions.h"
#include "core/services/SharedDiscounts.h"
#include "core/ui/LangApply.h"
#include "core/util/IniFile.h"
#include "core/util/Messages.h"
#include "platform/DataGrid.h"
#include "platform/FormParts.h"
#include "platform/ModalRun.h"
#include "platform/SplitButton.h"
#include "shell/Dispatch.h"
#include "shell/Login.h"
#include "shell/MainStart.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace lv::cashdesk {

namespace {

// The font is taken by value, so the widget it came from changes only when the result is given to
// setFont.
QFont sized(QFont f, int points, bool bold) {
    f.setPointSize(points);
    f.setBold(bold);
    return f;
}

} // namespace

// Builds the controls first, then the menu and timers, then KassaFiscal, which needs
// m_timerShtrih. FormCreate comes last because it uses the finished controls and starts m_tmrCON.
// Nothing here needs a login; that part waits for FormShow.
TfrmKassa::TfrmKassa(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmKassa"));
    auto* central = new QWidget(this);
    auto* lay = new QHBoxLayout(central);
    lay->setContentsMargins(4, 4, 4, 4);
    auto* left = new QWidget(central);
    auto* right = new QWidget(central);
    buildLeft(left);
    buildRight(right);
    lay->addWidget(left);
    lay->addWidget(right, 1);
    setCentralWidget(central);

    auto* bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("StatBar"));
    // Panel 0 tells the database state, panel 1 the sum of the listed sales and panel 2 the fiscal
    // state. Only the last stretches, so long fiscal texts get the spare width.
    for (int i = 0; i < 3; ++i) {
        m_statPanels[i] = new QLabel(bar);
        m_statPanels[i]->setObjectName(QStringLiteral("StatBarPanel%1").arg(i));
        bar->addWidget(m_statPanels[i], i == 2 ? 1 : 0);
    }
    m_statPanels[0]->setMinimumWidth(180);
    m_statPanels[1]->setMinimumWidth(220);
    setStatusBar(bar);

    // "Пожалуйста подождите, идет проведение документа ..." over the lines.
    m_panProv = new QFrame(this);
    m_panProv->setObjectName(QStringLiteral("PanProv"));
    static_cast<QFrame*>(m_panProv)->setFrameShape(QFrame::Box);
    m_panProv->setAutoFillBackground(true);
    auto* provLay = new QVBoxLayout(m_panProv);
    for (const QString& t :
         {QStringLiteral("Пожалуйста подождите,"), QStringLiteral("идет проведение документа ...")}) {
        auto* l = new QLabel(t, m_panProv);
        l->setAlignment(Qt::AlignCenter);
        l->setFont(sized(l->font(), 14, true));
        provLay->addWidget(l);
    }
    m_panProv->hide();

    buildMenu();

    m_tmrCON = new QTimer(this);
    m_tmrCON->setObjectName(QStringLiteral("tmrCON"));
    m_tmrCON->setInterval(60000);
    connect(m_tmrCON, &QTimer::timeout, this, &TfrmKassa::tmrCONTimer);
    // This timer and the next two are single-shot: each start gives one call from the event loop,
    // and starting one again while it runs begins its delay anew.
    m_timerProvDoc = new QTimer(this);
    m_timerProvDoc->setObjectName(QStringLiteral("TimerProvDoc"));
    m_timerProvDoc->setSingleShot(true);
    m_timerProvDoc->setInterval(50);
    connect(m_timerProvDoc, &QTimer::timeout, this, &TfrmKassa::TimerProvDocTimer);
    m_timerPrintChek = new QTimer(this);
    m_timerPrintChek->setObjectName(QStringLiteral("TimerPrintChek"));
    m_timerPrintChek->setSingleShot(true);
    m_timerPrintChek->setInterval(300);
    connect(m_timerPrintChek, &QTimer::timeout, this, &TfrmKassa::TimerPrintChekTimer);
    m_timerShtrih = new QTimer(this);
    m_timerShtrih->setObjectName(QStringLiteral("TimerShtrih"));
    m_timerShtrih->setSingleShot(true);
    m_timerShtrih->setInterval(250);
    connect(m_timerShtrih, &QTimer::timeout, this, &TfrmKassa::TimerShtrihTimer);
    m_fiscal = new KassaFiscal(*this, m_timerShtrih);

    setMinimumSize(960, 600);
    // The server's answer to a commit it lost arrives at whatever statement
    // first reaches it again: taken here, shown once the statement is done.
    db::setDoubtResolvedHandler([this](const db::Location&, bool committed) {
        m_doubtOutcome = committed;
        QTimer::singleShot(0, this, &TfrmKassa::applySaleDoubt);
    });
    FormCreate();
}

TfrmKassa::~TfrmKassa() {
    // Cleared first, so a late answer from the server cannot call into a window being destroyed.
    db::setDoubtResolvedHandler({});
    // FormClose closes the scanner as well; this covers a window destroyed without being closed,
    // so closeScanner has to bear a second call.
    closeScanner();
}

void TfrmKassa::buildLeft(QWidget* left) {
    left->setFixedWidth(330);
    auto* lay = new QVBoxLayout(left);
    lay->setContentsMargins(0, 0, 0, 0);
    auto* head = new QHBoxLayout;
    auto* caption = new QLabel(QStringLiteral("Документы"), left);
    caption->setObjectName(QStringLiteral("PanListHead"));
    caption->setFont(sized(caption->font(), caption->font().pointSize() + 1, true));
    auto* btnPeriod = ui::toolButton(QStringLiteral("btnPeriod"), QStringLiteral("Диапазон видимости документов"),
                                     QStyle::SP_FileDialogDetailedView, left);
    auto* btnRefresh = ui::toolButton(QStringLiteral("btnRefresh"), QStringLiteral("Обновить список документов"),
                                      QStyle::SP_BrowserReload, left);
    head->addWidget(caption, 1);
    head->addWidget(btnPeriod);
    head->addWidget(btnRefresh);
    lay->addLayout(head);
    connect(btnPeriod, &QToolButton::clicked, this, &TfrmKassa::btnPeriodClick);
    // Unlike RefreshDocList, this puts back the row by position and not by the open sale's ID. If
    // the list became shorter than that, the last row selected by LoadDocList stays.
    connect(btnRefresh, &QToolButton::clicked, this, [this] {
        const int row = m_listDoc->currentRowIndex();
        LoadDocList();
        if (row >= 0 && row < m_listDoc->rows()->rowCount())
            m_listDoc->selectRow(row);
    });

    m_listDoc = new ui::DataGrid(left);
    m_listDoc->setObjectName(QStringLiteral("ListDocDBGrid"));
    m_listDoc->setKeyField(QStringLiteral("ID"));
    // Read again after every sale, by the same text.
    m_listDoc->rows()->setPreparedByConnection(true);
    const auto icon = [](const QVariant& v) {
        // Posted, posted but not current, not posted, posted with its receipt owed.
        static const QIcon icons[4] = {QApplication::style()->standardIcon(QStyle::SP_DialogApplyButton),
                                       QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning),
                                       QApplication::style()->standardIcon(QStyle::SP_FileIcon),
                                       QApplication::style()->standardIcon(QStyle::SP_MessageBoxCritical)};
        // The number comes from the CASE in LoadDocList and must match the order of the icons.
        // Clamping keeps the index inside the array: an empty value gives 0, and 7 would give 3.
        return icons[std::clamp(v.toInt(), 0, 3)];
    };
    // The last four columns have no caption and a width of 0. ID must stay among them, because
    // setKeyField above names it as the key by which sales are found.
    m_listDoc->setColumns({{QStringLiteral("state"), QStringLiteral("::::"), 2, {}, false, false, {}, icon},
                           {QStringLiteral("docum"), QStringLiteral("Документ"), 13},
                           {QStringLiteral("summadoc"), QStringLiteral("Сумма"), 10, QStringLiteral("#,##0.00")},
                           {QStringLiteral("ID"), {}, 0, {}, true},
                           {QStringLiteral("fl_proved"), {}, 0, {}, true},
                           {QStringLiteral("fl_actual"), {}, 0, {}, true},
                           {QStringLiteral("dt_doc"), {}, 0, {}, true}});
    lay->addWidget(m_listDoc, 1);
    m_listDoc->installEventFilter(this);

    m_panProect = new QWidget(left);
    m_panProect->setObjectName(QStringLiteral("PanProect"));
    auto* pl = new QHBoxLayout(m_panProect);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->addWidget(new QLabel(QStringLiteral("Проект:"), m_panProect));
    m_proectDoc = new QLineEdit(m_panProect);
    m_proectDoc->setObjectName(QStringLiteral("ProectDoc"));
    // The project is changed only through the picker, so the name shown and the ID kept in the tag
    // by showHeader stay a pair.
    m_proectDoc->setReadOnly(true);
    auto* btnSelProect = ui::toolButton(QStringLiteral("btnSelProect"), QStringLiteral("Выбрать проект"),
                                        QStyle::SP_DirOpenIcon, m_panProect);
    pl->addWidget(m_proectDoc, 1);
    pl->addWidget(btnSelProect);
    connect(btnSelProect, &QToolButton::clicked, this, &TfrmKassa::btnSelProectClick);
    lay->addWidget(m_panProect);

    // The discount-card box: its controls are the discount layer's.
    auto* card = new QGroupBox(QStringLiteral("Дисконтная карта"), left);
    // The whole box is kept as one widget: disabling it disables the card field and buttons
    // inside, which is how SetReadOnly locks the discount card.
    m_panSkidka = card;
    m_panSkidka->setObjectName(QStringLiteral("PanSkidka"));
    auto* cl = new QVBoxLayout(card);
    auto* cardRow = new QHBoxLayout;
    m_btnDCard =
        ui::toolButton(QStringLiteral("btnDCard"), QStringLiteral("Считыватель карт"), QStyle::SP_DriveFDIcon, card);
    m_btnDCard->setCheckable(true);
    m_leDK = new QLineEdit(card);
    m_leDK->setObjectName(QStringLiteral("leDK"));
    m_btnSearchDC = ui::toolButton(QStringLiteral("btnSearchDC"), QStringLiteral("Найти карту"),
                                   QStyle::SP_FileDialogContentsView, card);
    m_btnDelDC = ui::toolButton(QStringLiteral("btnDelDC"), QStringLiteral("Убрать карту"),
                                QStyle::SP_DialogDiscardButton, card);
    cardRow->addWidget(m_btnDCard);
    cardRow->addWidget(m_leDK, 1);
    cardRow->addWidget(m_btnSearchDC);
    cardRow->addWidget(m_btnDelDC);
    cl->addLayout(cardRow);
    m_memoNameDC = new QPlainTextEdit(card);
    m_memoNameDC->setObjectName(QStringLiteral("MemoNameDC"));
    m_memoNameDC->setReadOnly(true);
    m_memoNameDC->setFixedHeight(48);
    // The memo only displays the holder, so it must not take the keyboard from the field the
    // cashier types or scans into.
    m_memoNameDC->setFocusPolicy(Qt::NoFocus);
    cl->addWidget(m_memoNameDC);
    lay->addWidget(card);

    auto* bottom = new QGridLayout;
    m_btnParam = ui::namedButton(QStringLiteral("btnParam"), QStringLiteral("  Параметры"), left);
    m_btnSmena = ui::namedButton(QStringLiteral("btnSmena"), QStringLiteral("  Смена"), left);
    m_btnSmena->setToolTip(QStringLiteral("Операции с кассой"));
    m_btnBlock = ui::namedButton(QStringLiteral("btnBlock"), QStringLiteral("  Блокировать"), left);
    m_btnBlock->setToolTip(QStringLiteral("Блокировать доступ"));
    m_btnClose = ui::namedButton(QStringLiteral("btnClose"), QStringLiteral("  Выход"), left);
    m_btnParam->setIcon(style()->standardIcon(QStyle::SP_FileDialogInfoView));
    m_btnSmena->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    m_btnBlock->setIcon(style()->standardIcon(QStyle::SP_VistaShield));
    m_btnClose->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    bottom->addWidget(m_btnParam, 0, 0);
    bottom->addWidget(m_btnSmena, 0, 1);
    bottom->addWidget(m_btnBlock, 1, 0);
    bottom->addWidget(m_btnClose, 1, 1);
    lay->addLayout(bottom);
    connect(m_btnParam, &QPushButton::clicked, this, &TfrmKassa::btnParamClick);
    connect(m_btnBlock, &QPushButton::clicked, this, &TfrmKassa::btnBlockClick);
    connect(m_btnClose, &QPushButton::clicked, this, &QWidget::close);
}

// The two tables below pair each key with its action. Keys for saving and payment call the button
// handlers themselves, so the handlers' own checks apply to the keyboard too.
void TfrmKassa::buildMenu() {
    // The hidden menu "Документ" carries the window's keys.
    QMenu* menu = menuBar()->addMenu(QStringLiteral("Документ"));
    menuBar()->hide();
    const struct {
        const char* name;
        const char* text;
        QKeySequence key;
        void (TfrmKassa::*run)();
    } items[] = {
        {"N_Save", "Сохранить", QKeySequence(Qt::Key_F5), &TfrmKassa::btnNewSaveClick},
        {"N_Kassa", "Касса", QKeySequence(Qt::Key_F9), &TfrmKassa::btnKassaClick},
    };
    for (const auto& i : items) {
        QAction* a = menu->addAction(QString::fromUtf8(i.text));
        a->setObjectName(QString::fromLatin1(i.name));
        a->setShortcut(i.key);
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, i.run);
        // Added to the window as well as the menu: an action that lives only in a hidden menu bar
        // may not receive its shortcut.
        addAction(a);
    }
    // The search modes and the card reader by keyboard: a cashier whose
    // scanner's code was looked up as a code switches to barcodes without
    // the mouse.
    const struct {
        const char* name;
        const char* text;
        Qt::Key key;
    } modes[] = {{"N_KodSearch", "Поиск по коду", Qt::Key_F2},
                 {"N_ArtSearch", "Поиск по артикулу", Qt::Key_F3},
                 {"N_ShtrihSearch", "Поиск по штрихкоду", Qt::Key_F4}};
    // The position in the table is the mode number given to applySearchMode: F2 is 0, F3 is 1, F4
    // is 2. Reordering the rows would switch the wrong search on.
    for (int i = 0; i < 3; ++i) {
        QAction* a = menu->addAction(QString::fromUtf8(modes[i].text));
        a->setObjectName(QString::fromLatin1(modes[i].name));
        a->setShortcut(QKeySequence(modes[i].key));
        a->setShortcutContext(Qt::WindowShortcut);
        // i is captured by value, since the action fires long after the loop has ended.
        connect(a, &QAction::triggered, this, [this, i] {
            // The keys do nothing while the panel is disabled, as it is for a read-only sale or
            // when the user's defaults are missing.
            if (m_panBTNTop->isEnabled())
                applySearchMode(i);
        });
        addAction(a);
    }
    QAction* card = menu->addAction(QStringLiteral("Дисконтная карта"));
    card->setObjectName(QStringLiteral("N_DCard"));
    card->setShortcut(QKeySequence(Qt::Key_F6));
    card->setShortcutContext(Qt::WindowShortcut);
    // Goes through click() so that the checkable button toggles just as it does under the mouse.
    connect(card, &QAction::triggered, this, [this] {
        if (m_btnDCard->isEnabled() && m_panSkidka->isEnabled())
            m_btnDCard->click();
    });
    addAction(card);
    QAction* exit = menu->addAction(QStringLiteral("Выход"));
    exit->setObjectName(QStringLiteral("N_Exit"));
    exit->setShortcut(QKeySequence(Qt::ALT | Qt::Key_X));
    // Leaves through close(), so closeEvent asks its question here too.
    connect(exit, &QAction::triggered, this, &QWidget::close);
    addAction(exit);
}

// ---------------------------------------------------------------------------
// Creation, show, close

void TfrmKassa::FormCreate() {
    m_btnAddSTR->setIndex(-1);
    // A path set earlier is kept; otherwise the program's own folder is used, with the trailing
    // slash added because applicationDirPath gives none.
    PathApl = PathApl.isEmpty() ? QCoreApplication::applicationDirPath() + QLatin1Char('/') : PathApl;
    {
        const IniFile ini(aplConfKPath());
        ReadAplConfK(ini);
    }
    // The indexes are set only now, after ReadAplConfK has read the settings; FormClose writes
    // them back from the same two buttons.
    m_btnAddSTR->setIndex(ModeButAddTOV);
    m_btnLoadPRN->setIndex(ModeButPRN);
    // A provisional period by this computer's clock; FormShow sets it again by the database's
    // clock.
    setPeriod(QDate::currentDate(), QDate::currentDate().addDays(1));

    // Without the database file the login window asks for it again; the
    // start goes on either way and ends in the login window.
    if (databaseLocation().missing())
        shell::askDatabaseFile();

    // The shared state is reset before login, so no user ID, level or exclusive mode is carried
    // into it.
    gMonopol = false;
    gUser = TUser{};
    gUser.FullName = QStringLiteral("Администратор");
    gIsKassa = true;
    SetEditMode(false);
    m_openDrawer = true;
    m_stSumSkidka->clear();
    m_stITOGO->clear();

    // The language table must be loaded before applyLanguage goes over the controls, so they have
    // to exist by now.
    gLangIni = std::make_unique<TLangIni>(languageFilePath(PathApl, LanguageFILE));
    ui::applyLanguage(this);
    m_tick = 0;
    m_tmrCON->start();
}

// A window can get several show events, for instance after being minimized. m_shown lets the start
// run once, and not before login has succeeded.
void TfrmKassa::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    if (!m_shown && gLoginOK)
        FormShow();
}

void TfrmKassa::FormShow() {
    // Set before anything else, so a show event arriving while the start is still running cannot
    // begin it a second time.
    m_shown = true;
    db::Connection& c = db::shared();
    setWindowTitle(QStringLiteral("РМК (v.2.1.5)  # ") + gUser.Login + QStringLiteral(" #"));
    m_statPanels[0]->setText(QStringLiteral("База данных открыта..."));
    // The till never changes the structure (its login refuses an older one).
    // The sale works on the program's connection, open from the login on.
    m_sale = std::make_unique<TillSaleRecord>(c);
    // Scratch tables are cleared only in exclusive mode, when no other session can be using them.
    // In that mode no work session is registered either, and m_sessionId stays 0.
    if (gMonopol) {
        setWindowTitle(windowTitle() + QStringLiteral(" (Монопольно)"));
        shell::clearScratchTables(c);
    }
    gDateZapret = GetDateZapret(c);
    m_sessionId = gMonopol ? 0 : RegisterWorkSession(gUser.ID, c);
    ApplyUserLevel(gUser.Level);
    LogAction(action::Program, 0, QStringLiteral("Запуск программы КАССА"), {}, c);

    // Today's sales by the clock the sales are dated by (a server's: one for
    // every till), not the till computer's own.
    const QDate today = db::clockNow(c).date();
    // The period runs to the end of tomorrow: on 5 May it covers 5 and 6 May, and the query's
    // bound is the start of 7 May.
    setPeriod(today, today.addDays(1));
    LoadDocList();
    m_strResultSearch->clear();
    m_strSearch->clear();
    // There are three search modes, so a setting outside 0 to 2 is pulled to the nearest one; 7
    // would become 2.
    applySearchMode(std::clamp(kSelSearch, 0, 2));
    gRoundDigitItog = GetParApl(par::TotalRoundDigit, c).toInt();
    LoadCurrency(c);

    // LoadDocList selected the latest sale with signals blocked, so nothing has loaded it yet. It
    // is opened here by hand, and only then does the list begin to drive what is shown.
    if (!m_listDoc->isEmpty()) {
        LoadDoc(m_listDoc->currentId());
        m_listFollows = true;
        if (m_readOnly)
            showReadOnlyNote();
    }
    // Focus can go only to an enabled button, and loading a sale may have changed that.
    if (m_panBTNBot->isEnabled() && m_btnNewSave->isEnabled())
        m_btnNewSave->setFocus();
    m_fiscal->shown();
    refreshFiscalState();
    openSharedDiscountDb(c);
    // The till takes the workstation's screen.
    if (QScreen* scr = screen())
        setGeometry(scr->availableGeometry());
    activateWindow();
    // Receipts this till owes since its last run, once the cashier sees the
    // till: told, and offered when the register confirms them not closed.
    QTimer::singleShot(0, this, [this] {
        // Settling comes first because it can change which receipts are owed; the marks and the
        // fiscal state are then read anew. Focus is set last, as a dialog shown on the way would
        // have taken it.
        fiscalPrinting().settleOwed(true);
        owedChanged();
        refreshFiscalState();
        focusSearch();
    });
}

// The question is asked only of a logged-in user, with gQueryClose on and no consent given yet. On
// consent FormClose finishes the session first, so whoever receives closed() finds it already
// ended.
void TfrmKassa::closeEvent(QCloseEvent* e) {
    if (gLoginOK && !m_closeConfirmed && gQueryClose &&
        !AskYesNo(QStringLiteral("Завершить работу программы?"), MsgType::Warning)) {
        e->ignore();
        // The cashier who does not end the program locks the till instead.
        QTimer::singleShot(0, this, &TfrmKassa::btnBlockClick);
        return;
    }
    FormClose();
    e->accept();
    emit closed();
}

// Runs in a fixed order: stop the heartbeat, release the devices, save the settings, close the
// sale, then end the session. The later steps still need the database, so the session goes last.
void TfrmKassa::FormClose() {
    m_tmrCON->stop();
    // The fiscal register and the serial port are given back while the
    // program still stands whole, before its database closes: a register
    // left connected keeps its port from the next program that opens it.
    fiscalPrinting().release();
    closeScanner();
    // Without a login there is no session to end and no settings worth writing, so closing the
    // database is enough.
    if (!gLoginOK) {
        db::closeShared();
        return;
    }
    // A button with no choice made has index -1, which is saved as 0 so that the next start gets a
    // valid one.
    ModeButAddTOV = std::max(0, m_btnAddSTR->index());
    ModeButPRN = std::max(0, m_btnLoadPRN->index());
    {
        IniFile ini(aplConfKPath());
        WriteAplConfK(ini);
        if (!ini.save())
            ShowMessage(QStringLiteral("Не удалось записать файл настроек:\r") + ini.fileName());
    }
    // Closing the sale can throw when the database is lost. Caught here, it cannot keep
    // endProgramSession from running.
    try {
        if (m_sale && db::hasShared())
            m_sale->close();
    } catch (const db::DbError&) {
        // Reported by the end of the session just below.
    }
    shell::endProgramSession(m_sessionId, QStringLiteral("Завершение программы КАССА"));
    m_sessionId = 0;
}

// A false answer from the heartbeat stops the timer, so a session that cannot go on is not asked
// about every minute.
void TfrmKassa::tmrCONTimer() {
    if (!shell::sessionHeartbeat(m_tick, m_sessionId))
        m_tmrCON->stop();
}

// A lower number means more rights. Level 1 sees the parameters button; level 2 does not but may
// still use the shift button; level 3 has neither.
void TfrmKassa::ApplyUserLevel(int level) {
    gUser.Level = level;
    m_btnParam->setVisible(level <= 1);
    m_btnSmena->setEnabled(level <= 2);
    const int cardLevel = GetParApl(par::DiscountMaxLevel, db::shared()).toInt();
    // The parameter is the highest level allowed to type a card number. With 1 set, a level 2
    // cashier gets a read-only field; an empty parameter counts as 0 and leaves typing to level 0.
    m_leDK->setReadOnly(cardLevel < level);
}

void TfrmKassa::btnParamClick() {
    // If no such dialog is registered nothing opens, but the state and focus are still refreshed.
    if (const shell::ModalFactory* f = shell::modalFactory(shell::modal::ParAlp))
        (*f)(this);
    // Fiscal printing may have been switched on or off.
    refreshFiscalState();
    focusSearch();
}

void TfrmKassa::refreshFiscalState() {
    m_statPanels[2]->setText(fiscalPrinting().stateText());
}

// Repeats until the right password is given or leaving is agreed. Each round builds a new dialog,
// so declining to leave brings back the lock with an empty password field, never the open till.
void TfrmKassa::btnBlockClick() {
    for (;;) {
        TfrmBlock block(this);
        if (ui::execDialog(block) == QDialog::Accepted) {
            focusSearch();
            return;
        }
        if (!gQueryClose || AskYesNo(QStringLiteral("Завершить работу программы?"), MsgType::Warning)) {
            // Set before close(), or closeEvent would ask the same question again, and a refusal
            // there would queue another lock screen.
            m_closeConfirmed = true;
            close();
            return;
        }
    }
}

} // namespace lv::cashdesk

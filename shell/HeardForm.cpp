/*
 * Builds the main window's menus, tool bars and status bar, runs the commands behind them and
 * carries out the close. Items made by addCommand and addToolCommand go by name into one table
 * that says what kind of target a command has; updateCommandStates reads it to enable items,
 * runCommand to act on a click. Construction ends in FormCreate, which reads the settings,
 * installs the global dispatch routines that call back into this window and starts the heartbeat.
 * Closing takes a question, then the working windows, then FormClose, which writes the settings
 * and ends the session.
 */
#include "shell/HeardForm.h"

#include "core/app/Access.h"
#include "core/app/AplConf.h"
#include "core/app/Globals.h"
#include "core/app/StartValues.h"
#include "core/db/Database.h"
#include "core/lang/LangIni.h"
#include "core/plugins/PlugIn.h"
#include "core/services/EventLog.h"
#include "core/services/Sessions.h"
#include "core/services/SharedDiscounts.h"
#include "core/ui/LangApply.h"
#include "core/util/IniFile.h"
#include "core/util/Messages.h"
#include "platform/ModalRun.h"
#include "shell/Dispatch.h"
#include "shell/Login.h"
#include "shell/MainStart.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

namespace lv::shell {

namespace {
constexpr int kHeartbeatMs = 60000;
// Used both for scaling the pictures and as the bars' icon size; the two have to agree or Qt would
// resize the pictures again.
constexpr QSize kToolIcon(24, 24);
} // namespace

// The order of the builders matters: FormCreate comes last because it uses the quick-launch bar,
// looks up a menu item by name and translates the finished window.
THeardForm::THeardForm(QWidget* parent) : QMainWindow(parent), m_mdi(new QMdiArea(this)), m_tmrCON(new QTimer(this)) {
    setObjectName(QStringLiteral("HeardForm"));
    setWindowTitle(QStringLiteral("Tervalo (v.2.2.9)"));
    m_mdi->setObjectName(QStringLiteral("MDIArea"));
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A window that closes hands the keyboard back to the one worked in
    // before it (the list an editor was opened from), not to the oldest.
    m_mdi->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    ui::keepFocusInSubWindows(*m_mdi);
    setCentralWidget(m_mdi);

    buildMenus();
    buildToolBars();
    buildStatusBar();
    buildMessagePanel();

    m_tmrCON->setObjectName(QStringLiteral("tmrCON"));
    m_tmrCON->setInterval(kHeartbeatMs);
    connect(m_tmrCON, &QTimer::timeout, this, &THeardForm::tmrCONTimer);

    connect(&windowRegistryNotifier(), &WindowRegistryNotifier::changed, this, &THeardForm::updateCommandStates);
    FormCreate();
}

THeardForm::~THeardForm() {
    // FormDestroy: the routines must not reach a window that is gone.
    m_tmrCON->stop();
    resetDispatchRoutines();
    // Kept until here because FormClose still asks it for the name of the language file.
    gLangIni.reset();
}

// ---------------------------------------------------------------------------
// Menus, tool bars, status bar

QAction* THeardForm::addCommand(QMenu* menu, const QString& name, const QString& caption, const QKeySequence& key,
                                Source source, int kind, const QString& modal) {
    // The name is the key in both maps, the object name and, for Source::Own, what runCommand
    // compares. It has to be unique across menus and tool bars, since a second item with the same
    // name would replace the first in the maps.
    auto* a = menu->addAction(caption);
    a->setObjectName(name);
    if (!key.isEmpty())
        a->setShortcut(key);
    m_named[name] = a;
    // Starts as allowed; setCommandAllowed may withdraw that later according to the user's rights.
    Command c{a, source, kind, modal, true};
    m_commands[name] = c;
    // Captures the name and not the Command, so the entry is looked up at the moment of the click
    // and a changed one takes effect.
    connect(a, &QAction::triggered, this, [this, name] { runCommand(m_commands.at(name)); });
    return a;
}

// Takes a plain QWidget because QMenu and QToolBar have no common base with addSeparator. Gives
// nullptr for another kind of widget.
QAction* THeardForm::addSeparator(QWidget* menuOrBar, const QString& name) {
    QAction* a = nullptr;
    if (auto* m = qobject_cast<QMenu*>(menuOrBar))
        a = m->addSeparator();
    else if (auto* b = qobject_cast<QToolBar*>(menuOrBar))
        a = b->addSeparator();
    // An empty name leaves the separator out of m_named, so action() and setItemVisible cannot
    // reach it later.
    if (a && !name.isEmpty()) {
        a->setObjectName(name);
        m_named[name] = a;
    }
    return a;
}

// The Source passed with an item decides both when it is enabled and how it opens: Form and Spr
// use the number as the window kind, Modal uses the modal name and leaves the number at 0, Own is
// handled by runCommand itself. The menus get object names but are not entered in m_named, so
// setItemVisible works on their items and not on the menus.
void THeardForm::buildMenus() {
    const auto key = [](const char* k) { return QKeySequence(QString::fromLatin1(k)); };
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));

    QMenu* file = bar->addMenu(QStringLiteral("Файл"));
    file->setObjectName(QStringLiteral("N_File"));
    // Source::None keeps this item greyed out whatever the rights say, and runCommand returns at
    // once for it.
    addCommand(file, QStringLiteral("N_Open"), QStringLiteral("Открыть"), {}, Source::None);
    addCommand(file, QStringLiteral("N_Export"), QStringLiteral("Выгрузить/Загрузить .."), key("Ctrl+E"), Source::Modal,
               0, modal::ExpImp);
    addCommand(file, QStringLiteral("N_Import"), QStringLiteral("Импорт данных ..."), key("Ctrl+I"), Source::Form,
               form::Import);
    file->addSeparator();
    addCommand(file, QStringLiteral("N_Close"), QStringLiteral("Выход"), key("Alt+X"), Source::Own);

    QMenu* view = bar->addMenu(QStringLiteral("Вид"));
    view->setObjectName(QStringLiteral("N_View"));
    // Qt flips the check mark itself on a click; N_PanFastStartClick then sets it from gViewPFS,
    // so the flag and not the click has the last word.
    addCommand(view, QStringLiteral("N_PanFastStart"), QStringLiteral("Панель быстрого запуска"), {}, Source::Own)
        ->setCheckable(true);

    QMenu* spr = bar->addMenu(QStringLiteral("Справочник"));
    spr->setObjectName(QStringLiteral("N_Spr"));
    addCommand(spr, QStringLiteral("N_Sklad"), QStringLiteral("Склады"), key("Ctrl+S"), Source::Spr, spr::Sklad);
    addCommand(spr, QStringLiteral("N_Nom"), QStringLiteral("Номенклатура"), key("Ctrl+N"), Source::Spr, spr::Tovar);
    addCommand(spr, QStringLiteral("N_KA"), QStringLiteral("Контрагенты"), key("Ctrl+K"), Source::Spr, spr::Kontra);
    addCommand(spr, QStringLiteral("N_Proect"), QStringLiteral("Проекты"), {}, Source::Spr, spr::Proect);
    addCommand(spr, QStringLiteral("N_User"), QStringLiteral("Пользователи"), {}, Source::Spr, spr::User);
    addCommand(spr, QStringLiteral("N_OKEI"), QStringLiteral("ОКЕИ"), {}, Source::Spr, spr::OKEI);
    addCommand(spr, QStringLiteral("N_Diskont"), QStringLiteral("Дисконтные карты"), {}, Source::Spr, spr::Diskont);
    addCommand(spr, QStringLiteral("N_Bank"), QStringLiteral("Банки"), {}, Source::Spr, spr::Bank);
    addCommand(spr, QStringLiteral("N_Kassa"), QStringLiteral("Кассы"), {}, Source::Spr, spr::Kassa);
    addCommand(spr, QStringLiteral("N5"), QStringLiteral("Сезоны продажи"), {}, Source::Spr, spr::Sezon);
    addCommand(spr, QStringLiteral("N_ShareDK"), QStringLiteral("Дисконтные карты (ВБД)"), {}, Source::Spr,
               spr::ShareDiskont);

    QMenu* doc = bar->addMenu(QStringLiteral("Документ"));
    doc->setObjectName(QStringLiteral("N_Doc"));
    // The journals stand in the document menu but are of Source::Spr, so they open through OpenSpr
    // as lists and not through OpenDoc.
    addCommand(doc, QStringLiteral("N_WorkGurn"), QStringLiteral("Общий журнал"), key("Ctrl+O"), Source::Spr,
               spr::Gurnal);
    addCommand(doc, QStringLiteral("N_DopGurnal"), QStringLiteral("Дополнительный журнал"), key("Ctrl+J"), Source::Spr,
               spr::DopGurnal);
    addCommand(doc, QStringLiteral("N_New_MES"), QStringLiteral("Добавить новое сообщение"), key("Ctrl+U"),
               Source::Own);
    doc->addSeparator();
    addCommand(doc, QStringLiteral("N_PostDoc"), QStringLiteral("Поступление"), key("Ctrl+G"), Source::Form,
               form::DocPostTMC);
    addCommand(doc, QStringLiteral("N6"), QStringLiteral("Реализация"), key("Ctrl+H"), Source::Form, form::DocRealTMC);
    addCommand(doc, QStringLiteral("N_Reserv"), QStringLiteral("Резерв"), {}, Source::Form, form::DocReservTMC);
    addCommand(doc, QStringLiteral("N_PeremDoc"), QStringLiteral("Перемещение"), {}, Source::Form, form::DocPeremTMC);
    addCommand(doc, QStringLiteral("N_SpisDoc"), QStringLiteral("Списание"), {}, Source::Form, form::DocSpisTMC);
    addCommand(doc, QStringLiteral("N_VozvPost"), QStringLiteral("Возврат поставщику"), {}, Source::Form,
               form::DocVzrPost);
    addCommand(doc, QStringLiteral("N_VozwratPok"), QStringLiteral("Возврат от покупателя"), {}, Source::Form,
               form::DocVozwrat);
    addCommand(doc, QStringLiteral("N_Schet"), QStringLiteral("Счет"), key("Ctrl+T"), Source::Form, form::DocSchet);
    addCommand(doc, QStringLiteral("N_SakPost"), QStringLiteral("Заказ на поставку"), key("Ctrl+B"), Source::Form,
               form::DocSakPost);
    addCommand(doc, QStringLiteral("N_DocSakazPro"), QStringLiteral("Заказ на производство"), key("Ctrl+D"),
               Source::Form, form::DOCZakPro);
    addCommand(doc, QStringLiteral("N13"), QStringLiteral("Разборка изделия"), {}, Source::Form, form::DocDisassPRM);
    doc->addSeparator();
    addCommand(doc, QStringLiteral("N_VBank"), QStringLiteral("Выписка банка"), {}, Source::Form, form::DocVipBank);
    addCommand(doc, QStringLiteral("N_KassOrd"), QStringLiteral("Кассовый ордер"), {}, Source::Form, form::DocKasOrd);
    addCommand(doc, QStringLiteral("N_DocPP"), QStringLiteral("Платежное поручение"), {}, Source::Form, form::DocPP);

    QMenu* rep = bar->addMenu(QStringLiteral("Отчет"));
    rep->setObjectName(QStringLiteral("N_Report"));
    addCommand(rep, QStringLiteral("N_RepOst"), QStringLiteral("Остатки товара на складе"), {}, Source::Form,
               form::RepOst);
    addCommand(rep, QStringLiteral("N_RepSale"), QStringLiteral("Движения товара"), {}, Source::Form, form::RepSale);
    addCommand(rep, QStringLiteral("N_RepUSL"), QStringLiteral("Оказанные услуги"), {}, Source::Form, form::RepUSL);
    addCommand(rep, QStringLiteral("N_RepSkidki"), QStringLiteral("Скидки"), {}, Source::Form, form::RepSDC);
    addCommand(rep, QStringLiteral("N_DDS"), QStringLiteral("Взаиморасчеты с контрагентами"), {}, Source::Form,
               form::RepDDS);
    addCommand(rep, QStringLiteral("N_Proizv"), QStringLiteral("Производство"), {}, Source::Form, form::RepProd);

    QMenu* srv = bar->addMenu(QStringLiteral("Сервис"));
    srv->setObjectName(QStringLiteral("N_Service"));
    addCommand(srv, QStringLiteral("N_Param"), QStringLiteral("Параметры"), key("Ctrl+P"), Source::Modal, 0,
               modal::ParAlp);
    addCommand(srv, QStringLiteral("N_OptionUser"), QStringLiteral("Настройки пользователя"), {}, Source::Form,
               form::DefOptions);
    addCommand(srv, QStringLiteral("N_GurEvent"), QStringLiteral("Журнал событий"), {}, Source::Spr, spr::GurMes);
    addCommand(srv, QStringLiteral("N_MyMessage"), QStringLiteral("Журнал сообщений"), {}, Source::Spr, spr::MyMessage);
    // Named, unlike the plain separators of this menu, so that it can be shown or hidden by name.
    addSeparator(srv, QStringLiteral("N_str_SBD"));
    addCommand(srv, QStringLiteral("N_SaveDB"), QStringLiteral("Сохранить БД"), {}, Source::Own);
    addCommand(srv, QStringLiteral("N_ClearCloseMES"), QStringLiteral("Очистить закрытые сообщения"), {}, Source::Own);
    addCommand(srv, QStringLiteral("N_CheckBalances"), QStringLiteral("Проверка остатков партий"), {}, Source::Own);
    srv->addSeparator();
    addCommand(srv, QStringLiteral("N_PRNCennik"), QStringLiteral("Ценники/Этикетки"), key("Ctrl+W"), Source::Form,
               form::Cennik);
    addCommand(srv, QStringLiteral("N_Price"), QStringLiteral("Прайс лист"), {}, Source::Form, form::PriceList);
    addCommand(srv, QStringLiteral("N_FreeQuery"), QStringLiteral("Редактор запросов"), key("Ctrl+Q"), Source::Form,
               form::FQuery);

    m_windowMenu = bar->addMenu(QStringLiteral("Окно"));
    m_windowMenu->setObjectName(QStringLiteral("N_Window"));
    // Ctrl+F4 closes the active working window, as on the workstations the
    // program comes from (Esc does so too, see eventFilter).
    m_closeChild = new QAction(QStringLiteral("&Закрыть окно"), this);
    // Registered in m_named only and not in m_commands, so updateCommandStates never disables it.
    m_closeChild->setObjectName(QStringLiteral("N_CloseWindow"));
    m_closeChild->setShortcut(QKeySequence(QStringLiteral("Ctrl+F4")));
    m_closeChild->setShortcutContext(Qt::WindowShortcut);
    connect(m_closeChild, &QAction::triggered, this, [this] {
        // currentSubWindow still gives the window while the application itself is not active,
        // where activeSubWindow would give null. With no working window open the shortcut does
        // nothing.
        if (QMdiSubWindow* sub = m_mdi->currentSubWindow())
            sub->close();
    });
    // Attached to the main window as well as to the menu, so Ctrl+F4 does not depend on the menu's
    // contents, which are cleared and refilled.
    addAction(m_closeChild);
    m_named[m_closeChild->objectName()] = m_closeChild;
    connect(m_windowMenu, &QMenu::aboutToShow, this, &THeardForm::fillWindowMenu);
    // Filled once now so the menu has items before its first opening; after that aboutToShow
    // refreshes it.
    fillWindowMenu();

    QMenu* help = bar->addMenu(QStringLiteral("Помощь"));
    help->setObjectName(QStringLiteral("N_Help"));
    addCommand(help, QStringLiteral("N9"), QStringLiteral("Справка"), QKeySequence(Qt::Key_F1), Source::Own);
    addCommand(help, QStringLiteral("N_About"), QStringLiteral("О программе..."), {}, Source::Own);

    updateCommandStates();
}

// Rebuilds the whole menu instead of tracking windows as they come and go. clear() deletes the
// actions the menu owns; m_closeChild survives because its parent is the main window, and is put
// back below.
void THeardForm::fillWindowMenu() {
    m_windowMenu->clear();
    // The slot is a generic parameter because the callers pass member functions as well as a
    // lambda.
    const auto add = [this](const QString& name, const QString& caption, auto slot) {
        QAction* a = m_windowMenu->addAction(caption);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add(QStringLiteral("WindowTileHorizontal1"), QStringLiteral("&Горизонтально"), &THeardForm::tileHorizontally);
    add(QStringLiteral("WindowTileVertical1"), QStringLiteral("&Вертикально"), &THeardForm::tileVertically);
    add(QStringLiteral("WindowCascade1"), QStringLiteral("&Каскадом"), [this] { m_mdi->cascadeSubWindows(); });
    // Without an argument the list comes in order of creation, not in the activation order set in
    // the constructor, so the numbers do not jump when the user switches windows.
    const QList<QMdiSubWindow*> subs = m_mdi->subWindowList();
    m_windowMenu->addAction(m_closeChild);
    if (subs.isEmpty())
        return;
    m_windowMenu->addSeparator();
    int n = 0;
    for (QMdiSubWindow* sub : subs) {
        // The ampersand makes the digit the access key: a second window titled "Склады" becomes
        // "&2 Склады". From the tenth on the key is the first digit only, so "&10" answers to 1
        // like the first window.
        QAction* a = m_windowMenu->addAction(QStringLiteral("&%1 %2").arg(++n).arg(sub->windowTitle()));
        a->setCheckable(true);
        a->setChecked(sub == m_mdi->activeSubWindow());
        // The window pointer comes from the list taken at this opening of the menu. bringForward
        // wants the inner form, hence widget() and not the frame.
        connect(a, &QAction::triggered, this, [this, sub] { bringForward(sub->widget()); });
    }
}

QAction* THeardForm::addToolCommand(QToolBar* bar, const QString& name, const QString& caption, const QString& hint,
                                    int iconId, Source source, int kind) {
    // The style's pictures come in several sizes; scaled to one, the captions
    // under them line up.
    QPixmap picture = style()->standardIcon(static_cast<QStyle::StandardPixmap>(iconId)).pixmap(kToolIcon);
    // QIcon::pixmap does not enlarge, so a style that has only a 16x16 picture returns that, and
    // it is scaled up to 24x24 here. A picture that is not square keeps its proportions and fills
    // only one side.
    if (picture.size() != kToolIcon)
        picture = picture.scaled(kToolIcon, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QAction* a = bar->addAction(QIcon(picture), caption);
    a->setObjectName(name);
    a->setToolTip(hint);
    m_named[name] = a;
    // A button is a command of its own, apart from the menu item that opens the same window:
    // btnRepOst and N_RepOst have separate allowed flags, so a right has to be set under both
    // names. The modal name stays empty, so Source::Modal is not for buttons.
    m_commands[name] = Command{a, source, kind, {}, true};
    connect(a, &QAction::triggered, this, [this, name] { runCommand(m_commands.at(name)); });
    return a;
}

// Places two inner bars, documents and reports, as widgets in one outer bar. Showing or hiding the
// outer bar therefore covers both, and gViewPFS is enough to describe the state.
void THeardForm::buildToolBars() {
    m_cbTop = new QToolBar(QStringLiteral("Панель быстрого запуска"), this);
    m_cbTop->setObjectName(QStringLiteral("cbTop"));
    m_cbTop->setMovable(false);
    m_cbTop->toggleViewAction()->setVisible(false);
    // QMainWindow's standard context menu could hide the bar without changing gViewPFS or the
    // check mark in the View menu. Turning it off leaves N_PanFastStart as the user's switch.
    setContextMenuPolicy(Qt::NoContextMenu);
    addToolBar(Qt::TopToolBarArea, m_cbTop);

    auto* docs = new QToolBar(m_cbTop);
    docs->setObjectName(QStringLiteral("ToolBar1"));
    auto* reps = new QToolBar(m_cbTop);
    reps->setObjectName(QStringLiteral("ToolBar2"));
    for (QToolBar* b : {docs, reps}) {
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setIconSize(kToolIcon);
    }
    addToolCommand(docs, QStringLiteral("btnGurnal"), QStringLiteral("Журнал"),
                   QStringLiteral("Общий журнал документов"), QStyle::SP_FileDialogDetailedView, Source::Spr,
                   spr::Gurnal);
    addSeparator(docs, {});
    addToolCommand(docs, QStringLiteral("btnPrich"), QStringLiteral("  Приход "), QStringLiteral("Документ: ПРИХОД"),
                   QStyle::SP_ArrowDown, Source::Form, form::DocPostTMC);
    addToolCommand(docs, QStringLiteral("btnDocRaschod"), QStringLiteral("Расход"), QStringLiteral("Документ: РАСХОД"),
                   QStyle::SP_ArrowUp, Source::Form, form::DocRealTMC);
    addToolCommand(docs, QStringLiteral("btnZakas"), QStringLiteral("Заказ"), QStringLiteral("Заказ на производство"),
                   QStyle::SP_FileDialogContentsView, Source::Form, form::DOCZakPro);

    addToolCommand(reps, QStringLiteral("btnRepOst"), QStringLiteral("Остатки"), QStringLiteral("Остатки на складе"),
                   QStyle::SP_DriveHDIcon, Source::Form, form::RepOst);
    // Each report button is followed by a separator with a name of its own, so a hidden button's
    // separator can be hidden too and no double line remains.
    addSeparator(reps, QStringLiteral("sepRepOst"));
    addToolCommand(reps, QStringLiteral("btnRepSale"), QStringLiteral("Товары"), QStringLiteral("Отчет по продажам"),
                   QStyle::SP_FileIcon, Source::Form, form::RepSale);
    addSeparator(reps, QStringLiteral("sepRepSale"));
    addToolCommand(reps, QStringLiteral("btnRepUSL"), QStringLiteral("Услуги"), QStringLiteral("Отчет по  услугам"),
                   QStyle::SP_ComputerIcon, Source::Form, form::RepUSL);
    addSeparator(reps, QStringLiteral("sepRepUSL"));
    addToolCommand(reps, QStringLiteral("btn_RepDDS"), QStringLiteral("Деньги"),
                   QStringLiteral("Взаиморасчеты с контрагентами"), QStyle::SP_DialogApplyButton, Source::Form,
                   form::RepDDS);
    addSeparator(reps, QStringLiteral("sepRepDDS"));
    addToolCommand(reps, QStringLiteral("btnProizv"), QStringLiteral("Произв."),
                   QStringLiteral("Отчет по производству"), QStyle::SP_BrowserReload, Source::Form, form::RepProd);
    addSeparator(reps, QStringLiteral("sepProizv"));

    m_cbTop->addWidget(docs);
    m_cbTop->addSeparator();
    m_cbTop->addWidget(reps);
}

void THeardForm::buildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBarBot"));
    // One width for each entry of m_status; a third panel needs the member array, this array and
    // the loop bound changed together.
    const int widths[2] = {200, 150};
    for (int i = 0; i < 2; ++i) {
        m_status[i] = new QLabel(bar);
        m_status[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        m_status[i]->setFixedWidth(widths[i]);
        bar->addWidget(m_status[i]);
    }
}

// Writes to the left panel, 200 pixels wide; longer text is cut off because the width is fixed.
void THeardForm::setStatus(const QString& text) {
    m_status[0]->setText(text);
}

// Finds menu items, buttons and named separators alike, and gives nullptr for an unknown name.
// FormCreate and N_PanFastStartClick use the result for N_PanFastStart unchecked, so that name
// must stay registered.
QAction* THeardForm::action(const QString& name) const {
    auto it = m_named.find(name);
    return it == m_named.end() ? nullptr : it->second;
}

// An unknown name is passed over silently, so a misspelt one shows up only as an item that does
// not change.
void THeardForm::setItemVisible(const QString& name, bool visible) {
    if (QAction* a = action(name))
        a->setVisible(visible);
}

// Stores the right and leaves the enabling to updateCommandStates. Because the flag is kept,
// rights may be set before or after a window registers and the outcome is the same.
void THeardForm::setCommandAllowed(const QString& name, bool allowed) {
    auto it = m_commands.find(name);
    if (it != m_commands.end())
        it->second.allowed = allowed;
    updateCommandStates();
}

// An item is enabled when its window exists in this build and the user's
// rights allow it; a window registered later enables its items at once.
void THeardForm::updateCommandStates() {
    // Goes through the whole table each time, so it may be called at any moment and as often as
    // needed; nothing depends on the previous state.
    for (auto& [name, c] : m_commands) {
        bool available = false;
        switch (c.source) {
        case Source::None:
            available = false;
            break;
        case Source::Form:
            available = isFormKindRegistered(c.kind);
            break;
        case Source::Spr:
            available = isSprKindRegistered(c.kind);
            break;
        case Source::Modal:
            available = isModalWindowRegistered(c.modal);
            break;
        case Source::Own:
            available = true;
            break;
        }
        // Both conditions must hold: a registered window the user has no right to stays grey, and
        // so does an allowed one that is not registered.
        c.action->setEnabled(available && c.allowed);
    }
}

// The common route for menu items and buttons. It does not test c.allowed, because a disabled
// QAction does not emit triggered; a command that needs a firmer check makes it itself, as the
// parameters window does below.
void THeardForm::runCommand(const Command& c) {
    switch (c.source) {
    case Source::None:
        return;
    case Source::Form:
        OpenDoc(c.kind, form::isDocument(c.kind) ? -1 : 0);
        return;
    case Source::Spr:
        // The list is opened for browsing from the menu, with no field waiting for a choice, hence
        // the null control and owner tag 0.
        OpenSpr(c.kind, mode::Browse, nullptr, 0);
        return;
    case Source::Modal:
        // The parameters window sets what every workstation works by.
        if (c.modal == modal::ParAlp && !mayDo(Guarded::Parameters)) {
            ShowMessage(restrictedText());
            return;
        }
        // The factory is looked up again at the click; if none is registered, nothing opens.
        if (const ModalFactory* f = modalFactory(c.modal))
            (*f)(this);
        return;
    case Source::Own:
        break;
    }
    // Own commands are told apart by object name alone. A new one needs a branch here as well as
    // its addCommand line, otherwise it is enabled but does nothing.
    const QString name = c.action->objectName();
    if (name == QLatin1String("N_Close"))
        close();
    else if (name == QLatin1String("N_PanFastStart"))
        N_PanFastStartClick();
    else if (name == QLatin1String("N_SaveDB"))
        N_SaveDBClick();
    else if (name == QLatin1String("N_ClearCloseMES"))
        N_ClearCloseMESClick();
    else if (name == QLatin1String("N_CheckBalances"))
        N_CheckBalancesClick();
    else if (name == QLatin1String("N_New_MES"))
        N_New_MESClick();
    else if (name == QLatin1String("N9"))
        N9Click();
    else if (name == QLatin1String("N_About"))
        N_AboutClick();
}

// ---------------------------------------------------------------------------
// Creation and close

void THeardForm::FormCreate() {
    {
        // The settings come before everything else in this method. The block ends the life of the
        // file object here; FormClose opens a new one for writing.
        const IniFile ini(aplConfPath());
        ReadAplConf(ini);
        m_plugins.setList(readPlugInList(ini));
    }
    m_cbTop->setVisible(gViewPFS);
    action(QStringLiteral("N_PanFastStart"))->setChecked(gViewPFS);

    // Without the database file the login window asks again; nothing else
    // here needs it.
    if (databaseLocation().missing())
        askDatabaseFile();

    // The window is created before anyone has logged in, so it starts with a blank user.
    gUser = TUser{};
    gIsKassa = false;

    // The global routines let other code open and refresh windows without knowing this class. They
    // capture this, which is why the destructor must reset them. Default arguments do not carry
    // over into a function object, so the lambda passes all five on.
    gOpenDoc = [this](int kind, int id, const QString& text, int baseId, int baseKind) {
        return OpenDoc(kind, id, text, baseId, baseKind);
    };
    gOpenSpr = [this](int kind, int mode, QWidget* control, int ownerTag) {
        return OpenSpr(kind, mode, control, ownerTag);
    };
    gFindSelSpr = [this](int ownerTag, int kind, QWidget* control) { return FindSelSpr(ownerTag, kind, control); };
    gShowChildByTag = [this](int tag) { return ShowChildByTag(tag); };
    gRefreshSprByKind = [this](int kind) { RefreshSprByKind(kind); };
    gRefreshSprByTag = [this](int tag) { RefreshSprByTag(tag); };
    gRefreshDblSpr = [this](int kind, int code) { RefreshDblSpr(kind, code); };

    // The language file is opened before applyLanguage, which is given only the window. The menus
    // and bars must exist by now, or there would be no captions to translate.
    gLangIni = std::make_unique<TLangIni>(languageFilePath(PathApl, LanguageFILE));
    ui::applyLanguage(this);

    m_tick = 0;
    // Runs from creation on, so the first beat comes 60 seconds from here whether or not the login
    // is finished by then.
    m_tmrCON->start();
}

bool THeardForm::closeChildren() {
    // subWindowList returns a copy, so windows may close during the loop. It stops at the first
    // refusal without reopening anything: if the second of three refuses, the first is gone and
    // the other two stay.
    for (QMdiSubWindow* sub : m_mdi->subWindowList()) {
        if (!sub->close())
            return false;
    }
    return true;
}

bool THeardForm::FormCloseQuery() {
    // With gQueryClose off the program closes without asking; the question about unsaved work is
    // up to the working windows.
    if (!gQueryClose)
        return true;
    return AskYesNo(QStringLiteral("Завершить работу программы?"), MsgType::Warning);
}

// The question comes first and the short circuit matters: after a No, closeChildren is not called
// and no working window is lost.
void THeardForm::closeEvent(QCloseEvent* event) {
    // Every working window closes first, as if the user closed it: a document
    // may ask to be saved, a journal writes its place. One that stays keeps
    // the program running.
    if (!FormCloseQuery() || !closeChildren()) {
        event->ignore();
        return;
    }
    // Every window closes first, as if its user closed it: one with unsaved
    // work or a running job may refuse, and the program then stays.
    m_mdi->closeAllSubWindows();
    // A window that has closed can remain in the list until Qt deletes it, so visibility is tested
    // and not whether the list is empty.
    for (QMdiSubWindow* sub : m_mdi->subWindowList())
        if (sub->isVisible()) {
            event->ignore();
            return;
        }
    // Runs before the event is accepted and closed() is emitted, so whoever listens to the signal
    // finds the settings written and the session ended.
    FormClose();
    event->accept();
    emit closed();
}

void THeardForm::FormClose() {
    // Stopped first, on both paths, so that no heartbeat comes while the database or the session
    // is being closed.
    m_tmrCON->stop();
    if (!gLoginOK) {
        // Ended from the login window: nothing was started, nothing is written.
        db::closeShared();
        return;
    }

    // The file names are still read from the host after this, when the settings are written, so
    // unloading must leave its list in place.
    m_plugins.unloadAll();

    // Size and position are measured differently: geometry() gives the inner area without the
    // frame, pos() the corner of the frame. With the frame at 100,50 and an inner area of
    // 1200x800, LefAPL is 100, TopAPL 50, WidthAPL 1200 and HegthAPL 800. Restoring has to use the
    // same pairs, or the window would creep by the frame's width at each start.
    const QRect g = geometry();
    WidthAPL = g.width();
    HegthAPL = g.height();
    TopAPL = pos().y();
    LefAPL = pos().x();
    // Only the bare file name is kept; FormCreate joins it with PathApl again, so the program
    // folder can move.
    if (gLangIni)
        LanguageFILE = QFileInfo(gLangIni->fileName()).fileName();
    {
        IniFile ini(aplConfPath());
        WriteAplConf(ini, m_plugins.fileNames());
        // A failed write is reported but does not stop the close; the session below is ended all
        // the same.
        if (!ini.save())
            ShowMessage(QStringLiteral("Не удалось записать файл настроек:\r") + ini.fileName());
    }

    endProgramSession(m_sessionId, QStringLiteral("Завершение программы"));
    // From here on sessionId() reports no session.
    m_sessionId = 0;
}

} // namespace lv::shell

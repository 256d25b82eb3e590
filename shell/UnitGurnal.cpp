/*
 * Lists documents in a paged grid and passes the commands on the current row to the document
 * services. What is listed follows from m_sel, which holds the period, the mask of kinds and the
 * search; each change to it is followed by opening or reopening the grid with a new row source.
 * The constructor only builds the window and reads its geometry, so OpenGurnal must be called to
 * fill m_sel and list anything. The period and the mask are shared with the rest of the program
 * through global variables, one set for each of the two journals, while size and position go
 * straight to the settings file on closing.
 */
#include "shell/UnitGurnal.h"

#include "core/app/AplConf.h"
#include "core/app/StartValues.h"
#include "core/app/UserRights.h"
#include "core/documents/DeleteDocument.h"
#include "core/documents/DocCopy.h"
#include "core/documents/DocSpec.h"
#include "core/documents/EditRules.h"
#include "core/params/ParApl.h"
#include "core/services/Rights.h"
#include "core/util/IniFile.h"
#include "core/util/Messages.h"
#include "platform/FormParts.h"
#include "platform/GridKeys.h"
#include "platform/ModalRun.h"
#include "platform/PagedGrid.h"
#include "shell/FrmPeriod.h"
#include "shell/UnitListDoc.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace lv::shell {

namespace {

// The section of the settings file that holds the geometry of both journals.
const QString kSection = QStringLiteral("ParamApl");

// Names of the four settings keys of one journal. geometryKeys fills them by position, so the
// order of the fields matters.
struct GeometryKeys {
    QString width, height, top, left;
};

// The constructor and closeEvent both take their keys from here, so what one writes the other
// finds. The additional journal gets a suffix: WidthGUR becomes WidthGUR_DG. The spellings
// HegthGUR and LefGUR are part of the file format, and changing them would lose the stored values.
GeometryKeys geometryKeys(int journalKind) {
    const QString tail = journalKind == spr::DopGurnal ? QStringLiteral("_DG") : QString();
    return {QStringLiteral("WidthGUR") + tail, QStringLiteral("HegthGUR") + tail, QStringLiteral("TopGUR") + tail,
            QStringLiteral("LefGUR") + tail};
}

// The state pictures: a green tick for a posted and current document, an
// orange one for posted but not current, a grey ring for not posted, and the
// two states of an unposted production order in blue and violet.
QIcon drawStateIcon(int state) {
    QPixmap pm(16, 16);
    // A new pixmap has undefined contents, so it is cleared before anything is drawn.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const auto tick = [&p](const QColor& c) {
        QPainterPath path;
        path.moveTo(3, 8.5);
        path.lineTo(6.5, 12);
        path.lineTo(13, 4);
        p.setPen(QPen(c, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(path);
    };
    switch (state) {
    case journal::icon::PostedCurrent:
        tick(QColor(0x1e, 0x9e, 0x3a));
        break;
    case journal::icon::PostedNotCurrent:
        tick(QColor(0xe0, 0x8a, 0x00));
        break;
    case journal::icon::OrderState1:
    case journal::icon::OrderState2:
        p.setPen(Qt::NoPen);
        p.setBrush(state == journal::icon::OrderState1 ? QColor(0x2a, 0x6f, 0xd6) : QColor(0x8e, 0x3b, 0xc4));
        p.drawEllipse(QRectF(3.5, 3.5, 9, 9));
        break;
    // Any state without a case of its own also gets the grey ring.
    default:
        p.setPen(QPen(QColor(0x90, 0x90, 0x90), 1.6));
        p.drawEllipse(QRectF(4, 4, 8, 8));
        break;
    }
    return QIcon(pm);
}

// The pictures are drawn once, at the first call, which must come after the application object
// exists because a QPixmap needs it. Values outside 0 to 4 give an empty icon, while a null or
// non-numeric value converts to 0 and gets picture 0. A new state needs both the array size and
// the bound raised.
QIcon stateIcon(const QVariant& v) {
    static const std::array<QIcon, 5> icons = [] {
        std::array<QIcon, 5> a;
        for (int i = 0; i < 5; ++i)
            a[i] = drawStateIcon(i);
        return a;
    }();
    const int i = v.toInt();
    return i >= 0 && i < 5 ? icons[i] : QIcon();
}

std::vector<ui::PagedRowsModel::Column> journalColumns() {
    using C = ui::PagedRowsModel::Column;
    C icon{QStringLiteral("icon"), QStringLiteral(":::::"), 3};
    icon.icon = stateIcon;
    C sum{QStringLiteral("summadoc"), QStringLiteral("Сумма"), 10, QStringLiteral("#,##0.00")};
    sum.zeroAsEmpty = true;
    // Hidden columns show nothing, but the commands and the menu read kod, ID and fl_proved of the
    // current row by field name.
    const auto hidden = [](const char* f) { return C{QString::fromLatin1(f), {}, 0, {}, true}; };
    return {
        icon,
        hidden("fl_proved"),
        hidden("fl_actual"),
        hidden("ID"),
        hidden("kod"),
        hidden("state"),
        C{QStringLiteral("VDName"), QStringLiteral("Наименование"), 30},
        C{QStringLiteral("numdoc"), QStringLiteral("Номер"), 8, {}, false, false, Qt::AlignRight | Qt::AlignVCenter},
        C{QStringLiteral("datedoc"), QStringLiteral("Дата"), 12, QStringLiteral("dd.MM.yyyy")},
        C{QStringLiteral("dt_doc"), QStringLiteral("Время"), 10, QStringLiteral("hh:mm:ss")},
        sum,
        C{QStringLiteral("KAname"), QStringLiteral("Контрагент"), 20},
        C{QStringLiteral("SkladName"), QStringLiteral("Склад"), 15},
        C{QStringLiteral("UsName"), QStringLiteral("Пользователь"), 12},
        C{QStringLiteral("koment"), QStringLiteral("Комментарий"), 20}};
}

// The kinds whose windows test a rights array of their own.
const TRights* rightsOf(int kind) {
    // docSpec is asked for document kinds only; for any other kind the result is null, which
    // mayRead takes as no restriction.
    return kind::isDocKind(kind) ? docSpec(kind).rights : nullptr;
}

// A kind without a rights array counts as readable. That includes kind 0 of an empty journal, so
// callers test hasRows first.
bool mayRead(int kind) {
    const TRights* r = rightsOf(kind);
    return !r || (*r)[right::Read];
}

// Sales and invoices are entered on the basis of reserves, invoices and
// production orders.
bool basisKind(int kind) {
    return kind == kind::Reserv || kind == kind::Schet || kind == kind::ZakPro;
}

} // namespace

TfrmGurnal::TfrmGurnal(int journalKind, QWidget* parent) : QWidget(parent), m_kind(journalKind) {
    setObjectName(QStringLiteral("frmGurnal"));
    {
        // Missing keys give a window of 750 by 540 at the corner. Stored values are raised to a
        // minimum: a width of 120 becomes 200, and a left edge of -30 becomes 0, so the window
        // can't come back too small to use or beyond the left or top edge.
        const IniFile ini(aplConfPath());
        const GeometryKeys k = geometryKeys(journalKind);
        m_size = QSize(std::max(ini.readInteger(kSection, k.width, 750), 200),
                       std::max(ini.readInteger(kSection, k.height, 540), 150));
        m_pos =
            QPoint(std::max(ini.readInteger(kSection, k.left, 0), 0), std::max(ini.readInteger(kSection, k.top, 0), 0));
    }

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(2, 2, 2, 2);
    lay->setSpacing(2);
    m_bar = new QToolBar(this);
    m_bar->setObjectName(QStringLiteral("ToolBar1"));
    m_bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    lay->addWidget(m_bar);

    // A row is identified by its kind and ID together, which is the key by which a reopened list
    // can find the current row again.
    m_grid = new ui::PagedGrid(journal::rowFields(), {QStringLiteral("kod"), QStringLiteral("ID")}, this);
    m_grid->setObjectName(QStringLiteral("DBGrid"));
    m_grid->setColumns(journalColumns());
    lay->addWidget(m_grid, 1);
    // The grid must exist by now: the tool bar ties the search field to it, and the pop-up menu
    // hooks into its context menu signal.
    buildToolBar(m_bar);
    buildPopup();

    ui::onRowDoubleClick(m_grid, [this] { btnEditRecClick(); });
    m_grid->installEventFilter(this);
    ui::GridKeys::install(m_grid, {.enter = [this] { btnEditRecClick(); },
                                   .insert = [this] { btnNewRecClick(); },
                                   .remove = [this] { btnDelRecClick(); }});
    auto* refresh = new QAction(this);
    refresh->setShortcut(QKeySequence(Qt::Key_F5));
    // F5 refreshes only the journal that holds the focus, in the grid or in any other child, so
    // two open journals don't compete for the key.
    refresh->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(refresh, &QAction::triggered, this, &TfrmGurnal::RefreshGurnal);
    addAction(refresh);
}

// Buttons, menu items and grid keys lead to the same member functions, so a change to a command
// applies wherever it is started from.
void TfrmGurnal::buildToolBar(QToolBar* bar) {
    const auto button = [this, bar](const char* name, const QString& hint, QStyle::StandardPixmap icon,
                                    void (TfrmGurnal::*slot)()) {
        QToolButton* b = ui::toolButton(QString::fromLatin1(name), hint, icon, bar);
        b->setFocusPolicy(Qt::TabFocus); // the period and the kinds reached from the keyboard too
        bar->addWidget(b);
        connect(b, &QToolButton::clicked, this, slot);
        return b;
    };
    button("btnNewRec", QStringLiteral("Новая запись"), QStyle::SP_FileIcon, &TfrmGurnal::btnNewRecClick);
    button("btnEditRec", QStringLiteral("Редактировать запись"), QStyle::SP_FileDialogDetailedView,
           &TfrmGurnal::btnEditRecClick);
    button("btnDelRec", QStringLiteral("Удалить запись"), QStyle::SP_TrashIcon, &TfrmGurnal::btnDelRecClick);
    button("btnCopyDOC", QStringLiteral("Копировать документ"), QStyle::SP_FileDialogNewFolder,
           &TfrmGurnal::btnCopyDOCClick);
    bar->addSeparator();
    button("btnRefresh", QStringLiteral("Обновить"), QStyle::SP_BrowserReload, &TfrmGurnal::RefreshGurnal);
    button("btnDiapazon", QStringLiteral("Период"), QStyle::SP_FileDialogInfoView, &TfrmGurnal::btnDiapazonClick);
    button("btnSelectDoc", QStringLiteral("Список выборки документов"), QStyle::SP_FileDialogListView,
           &TfrmGurnal::btnSelectDocClick);
    bar->addSeparator();

    auto* search = new QWidget(bar);
    auto* row = new QHBoxLayout(search);
    row->setContentsMargins(4, 0, 0, 0);
    auto* label = new QLabel(QStringLiteral("Поиск:"), search);
    m_searchField = new QComboBox(search);
    m_searchField->setObjectName(QStringLiteral("cbFieldsSearch"));
    m_searchField->addItems(journal::searchCaptions());
    m_findStr = new QLineEdit(search);
    m_findStr->setObjectName(QStringLiteral("FindStr"));
    m_findStr->setClearButtonEnabled(true);
    m_findStr->setMinimumWidth(140);
    label->setBuddy(m_findStr);
    row->addWidget(label);
    row->addWidget(m_searchField);
    row->addWidget(m_findStr, 1);
    bar->addWidget(search);

    // Connected only after the captions were added and m_findStr was created. Adding the first
    // item to an empty combo box changes its current index, and the handler would then run too
    // early, with no edit field to read.
    connect(m_searchField, &QComboBox::currentIndexChanged, this, [this] {
        applySearch();
        m_findStr->setFocus();
    });
    connect(m_findStr, &QLineEdit::textChanged, this, &TfrmGurnal::applySearch);
    ui::leadSearchToList(m_findStr, m_grid);
}

void TfrmGurnal::buildPopup() {
    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("PopupMenu1"));
    const auto item = [this](const char* name, const QString& caption, void (TfrmGurnal::*slot)()) {
        QAction* a = m_popup->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    m_miNew = item("N_New", QStringLiteral("Новый"), &TfrmGurnal::btnNewRecClick);
    m_miEdit = item("N_Edit", QStringLiteral("Редактировать"), &TfrmGurnal::btnEditRecClick);
    m_miDel = item("N_Del", QStringLiteral("Удалить"), &TfrmGurnal::btnDelRecClick);
    m_miCopy = item("N_Copy", QStringLiteral("Копировать"), &TfrmGurnal::btnCopyDOCClick);
    m_popup->addSeparator();
    m_miNaOsn = item("N_NaOsn", QStringLiteral("Ввести на основании"), &TfrmGurnal::N_NaOsnClick);
    m_miUnpost = item("N_NoProvDocPP", QStringLiteral("Сделать не проведенным"), &TfrmGurnal::N_NoProvDocPPClick);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The item states are worked out just before the menu opens, so they needn't follow each move
    // of the current row. The position arrives in viewport coordinates and is mapped from there.
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        updatePopup();
        m_popup->popup(m_grid->viewport()->mapToGlobal(at));
    });
}

// Editing and copying need only a row, since the right to read is tested when the command runs.
// Deleting and unposting also need the document's day to lie after gDateZapret, and unposting
// needs a posted document. With no rows, the tests stop before any value is read and every item
// that depends on a row is disabled.
void TfrmGurnal::updatePopup() {
    const bool rows = hasRows();
    const bool afterBan =
        rows && dayAfterBan(db::fromDbDateTime(m_grid->currentValue(QStringLiteral("dt_doc"))), gDateZapret);
    const bool posted = rows && m_grid->currentValue(QStringLiteral("fl_proved")).toInt() == 1;
    m_miEdit->setEnabled(rows);
    m_miCopy->setEnabled(rows);
    m_miDel->setEnabled(afterBan);
    m_miUnpost->setEnabled(afterBan && posted);
    m_miNaOsn->setEnabled(rows && basisKind(currentKind()));
}

// ---------------------------------------------------------------------------

void TfrmGurnal::OpenGurnal(int journalKind) {
    // m_kind also decides which globals storeSettings writes and which geometry keys closeEvent
    // uses, so it must match the journal loaded here.
    m_kind = journalKind;
    if (journalKind == spr::DopGurnal) {
        m_sel.period = {gDateFirst_DG, gDateEnd_DG};
        m_sel.mask = gSelectGurnal_2;
        m_title = GetParApl(par::ExtraJournalTitle).toString();
        // The parameter may hold "0" or nothing; both stand for no title and give the default one.
        if (m_title == QLatin1String("0") || m_title.isEmpty())
            m_title = QStringLiteral("Дополнительный журнал");
    } else {
        m_sel.period = {gDateFirst, gDateEnd};
        m_sel.mask = gSelectGurnal;
        m_title = QStringLiteral("Журнал документов");
    }
    // A mask from the settings file that names no kind would list nothing.
    m_sel.mask = journal::usableMask(m_sel.mask);
    // If this changes the index, applySearch runs at once and opens the grid, so the period and
    // the mask must already be set. If the index stays the same no signal comes, and RefreshWork
    // does the listing.
    m_searchField->setCurrentIndex(static_cast<int>(journal::Search::Number));
    RefreshWork();
}

// Also renews the window title, which RefreshGurnal leaves alone; a caller that changes the period
// and then only reopens must set the title itself.
void TfrmGurnal::RefreshWork() {
    setWindowTitle(journal::caption(m_title, m_sel.period));
    m_grid->open(journal::rowSource(m_sel));
    fitNames();
}

// Used after commands that change documents. The source is built anew from m_sel, so the search
// text and the kinds still apply.
void TfrmGurnal::RefreshGurnal() {
    m_grid->reopen(journal::rowSource(m_sel));
    fitNames();
}

// Runs on each change of the text or the search field. The list is opened rather than reopened, so
// it starts from its first row. An index of -1, meaning no selection, is taken as the first field.
void TfrmGurnal::applySearch() {
    m_sel.search = static_cast<journal::Search>(std::max(m_searchField->currentIndex(), 0));
    m_sel.text = m_findStr->text();
    m_grid->open(journal::rowSource(m_sel));
    fitNames();
}

void TfrmGurnal::fitNames() {
    // A counterparty or warehouse cut short helps nobody: the name columns
    // grow to the longest name on the screen, within reason.
    const auto& columns = m_grid->rows()->columns();
    for (int c = 0; c < int(columns.size()); ++c) {
        const QString& f = columns[size_t(c)].field;
        if (f == QLatin1String("VDName") || f == QLatin1String("KAname") || f == QLatin1String("SkladName"))
            ui::growColumnToRows(m_grid, c, 60);
    }
}

// The commands use this as their guard, because currentKind and currentId return 0 for an empty
// journal and can't be passed on as a document.
bool TfrmGurnal::hasRows() const {
    return m_grid->currentRowIndex() >= 0;
}

int TfrmGurnal::currentKind() const {
    return m_grid->currentValue(QStringLiteral("kod")).toInt();
}

int TfrmGurnal::currentId() const {
    return m_grid->currentValue(QStringLiteral("ID")).toInt();
}

// ---------------------------------------------------------------------------
// Commands

void TfrmGurnal::btnNewRecClick() {
    // An empty journal creates a document of the first kind it lists.
    int kind = currentKind();
    // flags[0] stands for kind::First. The loop ends at the first set flag, because kind is then
    // no longer 0: with only the third flag set, kind becomes kind::First + 2.
    if (!hasRows()) {
        const journal::KindFlags flags = journal::maskToFlags(m_sel.mask);
        for (int k = kind::First; k <= kind::Last && kind == 0; ++k)
            if (flags[k - kind::First])
                kind = k;
    }
    // An ID of -1 asks for a new document, and the two closing zeros mean that it has no basis
    // document. If no document kind was found, nothing opens.
    if (kind::isDocKind(kind))
        gOpenDoc(kind, -1, {}, 0, 0);
}

void TfrmGurnal::btnEditRecClick() {
    if (!hasRows())
        return;
    const int kind = currentKind();
    if (!mayRead(kind)) {
        ShowMessage(QStringLiteral("Установлен запрет на чтение документа!"));
        return;
    }
    // A kind whose window is not built yet opens nothing.
    gOpenDoc(kind, currentId(), {}, 0, 0);
}

void TfrmGurnal::btnDelRecClick() {
    if (!hasRows())
        return;
    // The message is shown whatever the outcome, and the list is read again in any case.
    const DocOrderResult r = DeleteDocument(currentKind(), currentId());
    if (!r.message.isEmpty())
        ShowMessage(r.message);
    // Also after a refusal: the unposting before a failed deletion stays.
    RefreshGurnal();
}

void TfrmGurnal::btnCopyDOCClick() {
    if (!hasRows())
        return;
    const int kind = currentKind();
    // Copying shows the contents of the source in a new document, so it takes the same right as
    // reading. The test comes before the question, so the user isn't asked about something he may
    // not do.
    if (!mayRead(kind)) {
        ShowMessage(QStringLiteral("Доступ к документу запрещен!"));
        return;
    }
    if (!AskYesNo(QStringLiteral("Копировать документ?"), MsgType::Warning))
        return;
    CopyDocument(kind, currentId());
    RefreshGurnal();
}

void TfrmGurnal::N_NoProvDocPPClick() {
    if (!hasRows())
        return;
    // Unlike deletion, only a success leads to a new reading of the list; otherwise the message,
    // if there is one, is shown and the rows stay as they are.
    const DocOrderResult r = UnpostStoredDocument(currentKind(), currentId());
    if (r.done)
        RefreshGurnal();
    else if (!r.message.isEmpty())
        ShowMessage(r.message);
}

void TfrmGurnal::N_NaOsnClick() {
    // The menu item is disabled in these cases, but the function is public and can be called
    // without the menu, so it tests them itself.
    if (!hasRows() || !basisKind(currentKind()))
        return;
    const std::optional<ListChoice> target = pickFromList(listkind::DocKinds, currentKind(), this);
    // Only Raschod and Schet can be entered on a basis; picking any other kind, or none, does
    // nothing. The last two arguments name the basis document by ID and kind, where btnNewRecClick
    // passes zeros.
    if (target && (target->id == kind::Raschod || target->id == kind::Schet))
        gOpenDoc(target->id, -1, {}, currentId(), currentKind());
}

QPoint TfrmGurnal::dialogPlace() const {
    // Both dialogs open just under the tool bar, 10 pixels in from the left edge of the journal,
    // in screen coordinates.
    return mapToGlobal(QPoint(10, m_bar->height() + 10));
}

void TfrmGurnal::btnDiapazonClick() {
    TfrmPeriod dlg(this);
    dlg.SetPeriod(m_sel.period.begin, m_sel.period.end);
    dlg.move(dialogPlace());
    if (ui::execDialog(dlg) != QDialog::Accepted)
        return;
    m_sel.period = {dlg.DateBegin(), dlg.DateEnd()};
    storeSettings();
    // RefreshGurnal keeps the current row but doesn't touch the title, so the new period is put
    // there first.
    setWindowTitle(journal::caption(m_title, m_sel.period));
    RefreshGurnal();
}

void TfrmGurnal::btnSelectDocClick() {
    TfrmListDoc dlg(this);
    dlg.SetMaskDoc(m_sel.mask);
    dlg.move(dialogPlace());
    if (ui::execDialog(dlg) != QDialog::Accepted)
        return;
    m_sel.mask = dlg.MaskDoc();
    storeSettings();
    // Other kinds make a different list, so it starts again from the first row instead of looking
    // for the old one.
    RefreshWork();
}

// ---------------------------------------------------------------------------

bool TfrmGurnal::eventFilter(QObject* o, QEvent* e) {
    if (o == m_grid && e->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(e);
        switch (k->key()) {
        case Qt::Key_F10:
            // Shift+F10, as the menu key: the pop-up menu at the current row.
            if (k->modifiers() != Qt::ShiftModifier)
                break;
            // Sends the signal a right click sends, so the keyboard takes the same path through
            // updatePopup. The centre of the current cell is in viewport coordinates, as the
            // handler expects.
            emit m_grid->customContextMenuRequested(m_grid->visualRect(m_grid->currentIndex()).center());
            // Handled here, so the grid doesn't see the key as well.
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(o, e);
}

void TfrmGurnal::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // The stored place is applied at the first show only; later shows leave the window where the
    // user has put it. It can't be done in the constructor, since the frame takes the journal in
    // afterwards.
    if (m_placed)
        return;
    m_placed = true;
    // The frame the main window put the journal in takes the stored place.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        frame->resize(m_size);
        frame->move(m_pos);
    }
    // The rows on the screen are known only now.
    fitNames();
}

// Writes back to the globals that OpenGurnal reads, so a journal opened again in the same session
// has the same period and kinds. The branch must mirror the one there. The search isn't kept.
void TfrmGurnal::storeSettings() {
    // The period and the kinds reach the settings file when the program closes.
    if (m_kind == spr::DopGurnal) {
        gDateFirst_DG = m_sel.period.begin;
        gDateEnd_DG = m_sel.period.end;
        gSelectGurnal_2 = m_sel.mask;
    } else {
        gDateFirst = m_sel.period.begin;
        gDateEnd = m_sel.period.end;
        gSelectGurnal = m_sel.mask;
    }
}

void TfrmGurnal::closeEvent(QCloseEvent* e) {
    storeSettings();
    // Inside the main window it is the frame that showEvent resizes and moves, so the frame is
    // what must be measured. Measuring the journal itself would lose the width of the borders at
    // each closing. A journal without a frame stores its own geometry.
    const QWidget* frame = qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : this;
    IniFile ini(aplConfPath());
    const GeometryKeys k = geometryKeys(m_kind);
    ini.writeInteger(kSection, k.width, frame->width());
    ini.writeInteger(kSection, k.height, frame->height());
    ini.writeInteger(kSection, k.top, frame->y());
    ini.writeInteger(kSection, k.left, frame->x());
    ini.save();
    e->accept();
}

} // namespace lv::shell

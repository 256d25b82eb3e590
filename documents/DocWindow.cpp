/*
 * Builds the common frame of a document window and keeps its widgets and its DocumentRecord in
 * step. The constructor builds header, lines and bottom from the record's entry; LoadDoc then
 * fills the record, and showState copies it into the widgets. From there user edits flow the other
 * way: a handler writes to the record and calls updateCaption. m_showing separates the two
 * directions, because some Qt signals also fire when the code itself sets a value. Kinds join in
 * through virtual hooks such as showHeader, setKindReadOnly and showTotals.
 */
#include "documents/DocWindow.h"

#include "core/app/Globals.h"
#include "core/services/Currency.h"
#include "core/services/Numbering.h"
#include "core/util/Format.h"
#include "core/util/Messages.h"
#include "documents/DocParts.h"
#include "documents/FastSearch.h"
#include "documents/PaymentBox.h"
#include "documents/PriceSettings.h"
#include "platform/DateEdit.h"
#include "platform/FormParts.h"
#include "platform/SelectionEdit.h"
#include "platform/SplitButton.h"
#include "refbooks/SprSelect.h"
#include "shell/Dispatch.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace lv::documents {

namespace {

// The name of the picker buttons beside a header edit: leKA -> btnAddKA.
QString pickerButtonName(const QString& control) {
    // A control name without either prefix is kept whole after "btnAdd".
    QString base = control;
    if (base.startsWith(QStringLiteral("le")) || base.startsWith(QStringLiteral("st")))
        base = base.mid(2);
    return QStringLiteral("btnAdd") + base;
}

} // namespace

// entry() reads through m_record, so the record must be non-null and moved in before the body
// runs. The three build steps append to the same vertical layout, so their order is the order on
// screen. Overrides in a concrete window are not reached from here, as its part does not exist
// yet; its own controls are filled later, by showState.
TfrmDocWindow::TfrmDocWindow(std::unique_ptr<DocumentRecord> record, QWidget* parent)
    : QWidget(parent), m_record(std::move(record)) {
    setObjectName(QStringLiteral("frmDoc%1").arg(entry().kind));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 2, 4, 4);
    auto* menuBar = new QMenuBar(this);
    m_actionMenu = menuBar->addMenu(QStringLiteral("&Действие"));
    m_actionMenu->setObjectName(QStringLiteral("N_WorkMenu"));
    lay->setMenuBar(menuBar);
    // The menu holds line commands: a document that is its header has none.
    menuBar->setVisible(entry().hasLines());
    buildHeader();
    buildLines();
    buildBottom();
    if (entry().hasLines())
        setMinimumSize(880, 520);
    else
        setMinimumWidth(640);
    readIniModes();
}

TfrmDocWindow::~TfrmDocWindow() = default;

void TfrmDocWindow::buildHeader() {
    // The cast relies on the constructor having installed a QVBoxLayout before calling this;
    // buildBottom relies on the same.
    auto* lay = static_cast<QVBoxLayout*>(layout());
    m_panShapDoc = new QWidget(this);
    m_panShapDoc->setObjectName(QStringLiteral("PanShapDoc"));
    m_header = new QGridLayout(m_panShapDoc);
    m_header->setContentsMargins(0, 0, 0, 0);

    auto* first = new QHBoxLayout;
    m_labName = new QLabel(entry().name + QStringLiteral("  №"), m_panShapDoc);
    m_labName->setObjectName(QStringLiteral("LabNameDOC"));
    QFont big = m_labName->font();
    big.setBold(true);
    m_labName->setFont(big);
    m_edtNumDoc = new QLineEdit(m_panShapDoc);
    m_edtNumDoc->setObjectName(QStringLiteral("edtNumDoc"));
    m_edtNumDoc->setAlignment(Qt::AlignRight);
    m_edtNumDoc->setMaximumWidth(90);
    m_labName->setBuddy(m_edtNumDoc);
    m_dtDateDoc = new ui::DateEdit(QStringLiteral("dtDateDoc"), m_panShapDoc);
    first->addWidget(m_labName);
    first->addWidget(m_edtNumDoc);
    first->addWidget(new QLabel(QStringLiteral("от"), m_panShapDoc));
    first->addWidget(m_dtDateDoc);
    first->addStretch();
    m_header->addLayout(first, 0, 0, 1, 2);

    int i = 0;
    for (const RefField& f : entry().refs) {
        auto* se = new ui::SelectionEdit(f.caption, QString(), m_panShapDoc);
        const QString base = pickerButtonName(f.control);
        // mid(6) cuts off "btnAdd", so leKA gives btnAddKA for the picker and btnDelKA for the
        // clear button.
        se->setNames(f.control, base, QStringLiteral("btnDel") + base.mid(6));
        se->captionLabel()->setMinimumWidth(90);
        // Lets eventFilter see the Insert key in this edit.
        se->edit()->installEventFilter(this);
        // The field is captured by value: `f` is a reference of the loop, while the handler runs
        // long after the loop has ended.
        connect(se, &ui::SelectionEdit::selectRequested, this,
                [se, f] { refbooks::askForSelection(se->edit(), f.refKind, shell::mode::SelectOne); });
        connect(se, &ui::SelectionEdit::changed, this, [this, se, column = f.column] {
            if (m_showing)
                return;
            // A tag of 0 or below is stored as 0, which is how the record is told that nothing is
            // chosen; the text goes with it in both cases.
            m_record->setRef(column, se->tag() > 0 ? se->tag() : 0, se->text());
            updateCaption();
        });
        // Two pickers to a row below the number line: i = 0 and 1 land in row 1, columns 0 and 1,
        // and i = 2 starts row 2.
        m_header->addWidget(se, 1 + i / 2, i % 2);
        m_refs.emplace_back(f.column, se);
        ++i;
    }
    lay->addWidget(m_panShapDoc);

    connect(m_edtNumDoc, &QLineEdit::editingFinished, this, &TfrmDocWindow::edtNumDocExit);
    // dateTimeChanged also fires when showState sets the date. Without the guard, opening a
    // document would write its own date back as if the user had edited it.
    connect(m_dtDateDoc, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime& dt) {
        if (m_showing)
            return;
        m_record->setDate(dt);
        updateCaption();
    });
}

// Without lines m_lines is not consulted, and the number edit takes the focus.
QWidget* TfrmDocWindow::startField() const {
    return entry().hasLines() ? static_cast<QWidget*>(m_lines->grid()) : m_edtNumDoc;
}

QSize TfrmDocWindow::sizeHint() const {
    if (entry().hasLines())
        return {1040, 640};
    // A document that is only its header is as high as its controls need, so rows added by a kind
    // are counted.
    return {760, minimumSizeHint().height()};
}

int TfrmDocWindow::headerRow() const {
    // Rounds the number of pickers up to whole rows: 3 pickers fill rows 1 and 2 and give 1 + 4 /
    // 2 = 3, and no pickers give 1.
    return 1 + (int(m_refs.size()) + 1) / 2;
}

void TfrmDocWindow::buildBottom() {
    auto* lay = static_cast<QVBoxLayout*>(layout());
    auto* totals = new QHBoxLayout;
    auto* komentLabel = new QLabel(QStringLiteral("Комментарий:"), this);
    m_leKoment = new QLineEdit(this);
    m_leKoment->setObjectName(QStringLiteral("leKoment"));
    m_leKoment->setMaxLength(250);
    komentLabel->setBuddy(m_leKoment);
    auto* labWsego = new QLabel(QStringLiteral("Всего:"), this);
    labWsego->setObjectName(QStringLiteral("LabWseo"));
    m_stWsego = new QLabel(this);
    m_stWsego->setObjectName(QStringLiteral("stWsego"));
    m_stWsego->setMinimumWidth(110);
    m_stWsego->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont bold = m_stWsego->font();
    bold.setBold(true);
    m_stWsego->setFont(bold);
    m_nameVal = new QLabel(gValuta.wNameKurc, this);
    m_nameVal->setObjectName(QStringLiteral("nameVal"));
    totals->addWidget(komentLabel);
    totals->addWidget(m_leKoment, 1);
    totals->addSpacing(20);
    totals->addWidget(labWsego);
    totals->addWidget(m_stWsego);
    totals->addWidget(m_nameVal);
    lay->addLayout(totals);
    // The sum, its caption and the currency name appear together or not at all, by the same flag
    // that showsTotal() returns by default.
    labWsego->setVisible(entry().priced);
    m_stWsego->setVisible(entry().priced);
    m_nameVal->setVisible(entry().priced);

    m_bottomTools = new QHBoxLayout;
    m_btnPrint = new ui::SplitButton(QStringLiteral("Печать"), this);
    m_btnPrint->setObjectName(QStringLiteral("btnLoadPRN"));
    m_btnPrint->setHintPrefix(QStringLiteral("Печать: "));
    // Starts hidden, and while it is hidden F5 does nothing, because the shortcut below checks
    // visibility.
    m_btnPrint->hide();
    m_bottomTools->addWidget(m_btnPrint);
    auto* row = new QHBoxLayout;
    row->addLayout(m_bottomTools);
    row->addStretch();
    m_btnPost = ui::namedButton(QStringLiteral("btnProvesty"), QStringLiteral("Провести"), this);
    m_btnSave = ui::namedButton(QStringLiteral("btnSave"), QStringLiteral("Сохранить"), this);
    m_btnCancel = ui::namedButton(QStringLiteral("btnCancel"), QStringLiteral("Закрыть"), this);
    m_btnPost->setVisible(entry().posting());
    for (QPushButton* b : {m_btnPost, m_btnSave, m_btnCancel}) {
        // Inside a QDialog an auto-default button could be pressed by Enter in some other field;
        // these are to be pressed on purpose.
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    lay->addLayout(row);
    // Keys of the window's own commands, wherever its focus is (none of
    // them a key of the main window's menus).
    const auto shortcut = [this](const QKeySequence& keys, QAbstractButton* button) {
        // The shortcut belongs to the window, not to the button, so the visible and enabled checks
        // are made by hand. They keep F9 from posting where the kind has no posting, and F2 from
        // saving a read-only document.
        auto* sc = new QShortcut(keys, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
        connect(sc, &QShortcut::activated, button, [button] {
            if (button->isVisible() && button->isEnabled())
                button->click();
        });
        // The key is appended to the button's text, giving for example "Сохранить (F2)". The print
        // button is left out, as it builds its hint from the prefix set above.
        if (!qobject_cast<ui::SplitButton*>(button))
            button->setToolTip(button->text() + QStringLiteral(" (") + keys.toString(QKeySequence::NativeText) +
                               QLatin1Char(')'));
    };
    shortcut(QKeySequence(Qt::Key_F2), m_btnSave);
    shortcut(QKeySequence(Qt::Key_F9), m_btnPost);
    shortcut(QKeySequence(Qt::Key_F5), m_btnPrint);
    connect(m_btnPost, &QPushButton::clicked, this, &TfrmDocWindow::btnProvestyClick);
    connect(m_btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(m_btnCancel, &QPushButton::clicked, this, &TfrmDocWindow::btnCancelClick);
    // textEdited comes from typing and not from setText, so this handler needs no m_showing check
    // when showState fills the comment.
    connect(m_leKoment, &QLineEdit::textEdited, this, [this](const QString& t) {
        m_record->setValue(QStringLiteral("koment"), t);
        updateCaption();
    });
}

// Unlike the payment below, applied prices do not mark the record changed here; the window just
// shows lines and caption again.
void TfrmDocWindow::follow(PriceSettings* prices) {
    connect(prices, &PriceSettings::applied, this, [this] {
        refreshTab();
        updateCaption();
    });
}

void TfrmDocWindow::follow(PaymentBox* payment) {
    connect(payment, &PaymentBox::edited, this, [this] {
        m_record->markChanged();
        updateCaption();
    });
}

// Gives nullptr for a column that is not among the kind's references, so callers must pass a
// column from entry().refs or test the result.
ui::SelectionEdit* TfrmDocWindow::refEdit(const QString& column) const {
    for (const auto& [c, se] : m_refs)
        if (c == column)
            return se;
    return nullptr;
}

QLineEdit* TfrmDocWindow::EditTXT() const {
    return m_lines->cellEditor();
}

ui::DataGrid* TfrmDocWindow::TabDoc() const {
    return m_lines->grid();
}

void TfrmDocWindow::watch(QWidget* w) {
    // The m_showing test matters most for date edits: textEdited, clicked and activated report the
    // user's actions, but dateTimeChanged also follows a value set by showHeader. A widget of a
    // type not listed below is silently not watched.
    const auto changed = [this] {
        if (m_showing)
            return;
        m_record->markChanged();
        updateCaption();
    };
    if (auto* e = qobject_cast<QLineEdit*>(w))
        connect(e, &QLineEdit::textEdited, this, changed);
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        connect(b, &QAbstractButton::clicked, this, changed);
    else if (auto* c = qobject_cast<QComboBox*>(w))
        connect(c, &QComboBox::activated, this, changed);
    else if (auto* d = qobject_cast<QDateTimeEdit*>(w))
        connect(d, &QDateTimeEdit::dateTimeChanged, this, changed);
}

// ---------------------------------------------------------------------------
// Opening and showing

void TfrmDocWindow::LoadDoc(int id) {
    // The record is filled first and shown second; the focus comes last, since SetReadOnly, called
    // from showState, decides which fields can take it.
    if (id < 1) {
        m_record->startNew();
    } else if (!m_record->load(id)) {
        ShowMessage(QStringLiteral("Документ не найден!"));
    }
    showState();
    // The user starts where the document needs him: at a reference the
    // defaults left empty, else at the lines (or the kind's first field).
    QWidget* first = startField();
    // The first empty required reference in the entry's order wins. Read-only documents skip this
    // because their header panel is disabled and its edits could not take the focus.
    for (const RefField& f : entry().refs)
        if (f.required && m_record->refId(f.column) < 1 && !m_record->isReadOnly()) {
            first = refEdit(f.column)->edit();
            break;
        }
    first->setFocus();
    // What the field holds is selected: the first keystroke replaces it (a
    // cashier typing 100 over the proposed 0,00 means 100).
    if (auto* edit = qobject_cast<QLineEdit*>(first))
        edit->selectAll();
}

// Fills the widgets from the record with m_showing set, so the handlers that test it do not take
// the new values for edits. showHeader() must run inside that span, because controls given to
// watch() depend on it too. The read-only state follows the filling, and the caption comes last so
// that it reflects the record after everything else has run.
void TfrmDocWindow::showState() {
    m_showing = true;
    m_edtNumDoc->setText(QString::number(m_record->number()));
    m_dtDateDoc->setDateTime(m_record->date());
    for (const auto& [column, se] : m_refs) {
        const int id = m_record->refId(column);
        se->choose(id > 0 ? id : 0, m_record->refName(column));
    }
    m_leKoment->setText(m_record->value(QStringLiteral("koment")).toString());
    showHeader();
    m_showing = false;
    SetReadOnly(m_record->isReadOnly());
    refreshTab();
    updateCaption();
}

// Switches the editing controls of the base window, then hands over to the kind. The close and
// print buttons are left alone, so a read-only document can still be closed and printed. The
// comment is made read-only instead of disabled, which keeps its text selectable for copying.
void TfrmDocWindow::SetReadOnly(bool readOnly) {
    m_btnPost->setEnabled(!readOnly);
    m_btnSave->setEnabled(!readOnly);
    m_btnAdd->setEnabled(!readOnly);
    m_btnDelStr->setEnabled(!readOnly);
    m_panShapDoc->setEnabled(!readOnly);
    m_actionMenu->setEnabled(!readOnly);
    m_leKoment->setReadOnly(readOnly);
    for (int i = 0; i < 3; ++i)
        (i == 0   ? m_search->codeButton()
         : i == 1 ? m_search->articleButton()
                  : m_search->barcodeButton())
            ->setEnabled(!readOnly);
    // Quick search is switched off so that no goods are entered that way. Returning to an editable
    // state does not switch it on again here; it just enables the three buttons.
    if (readOnly)
        m_search->setMode(FastSearch::Off);
    setKindReadOnly(readOnly);
}

// At most one mark is added, and the order of the tests decides which: a new document that has
// been changed gets the changed mark, not the new one. A read-only document whose readOnlyMark()
// is empty is never marked as changed.
void TfrmDocWindow::updateCaption() {
    QString caption = entry().name;
    if (m_record->isReadOnly() && !readOnlyMark().isEmpty())
        caption += readOnlyMark();
    else if (m_record->isChanged() && !m_record->isReadOnly())
        caption += doctext::kChangedMark;
    else if (m_record->isNew() && entry().newMark)
        caption += doctext::kNewMark;
    setWindowTitle(caption);
}

void TfrmDocWindow::refreshTab() {
    m_lines->refresh();
}

void TfrmDocWindow::updateTotals() {
    // The record's totals are asked for only when the kind shows them.
    if (showsTotal())
        showTotals(m_record->totals());
}

// The base shows the record's payable() and leaves the passed line totals to kinds that override
// this.
void TfrmDocWindow::showTotals(const LineTotals&) {
    m_stWsego->setText(formatMoney(m_record->payable()));
}

void TfrmDocWindow::edtNumDocExit() {
    if (m_showing)
        return;
    bool ok = false;
    const int n = parseInt(m_edtNumDoc->text(), &ok);
    if (ok) {
        m_record->setNumber(n);
    } else {
        // Text that is no number is replaced by a newly requested number for this kind of
        // document. The edit is then filled from the record, so both hold the same value.
        m_record->setNumber(GetNewDocNumber(entry().kind));
        m_edtNumDoc->setText(QString::number(m_record->number()));
    }
    updateCaption();
}

// ---------------------------------------------------------------------------
// Keys

void TfrmDocWindow::TabDocDblClick() {
    m_lines->editCurrent();
}

bool TfrmDocWindow::startTypingInCell(const QString& typed) {
    return m_lines->startTyping(typed);
}

// The line goes through the record, which may refuse it (a line other
// documents refer to): the refusal is shown.
void TfrmDocWindow::btnDelStrClick() {
    m_lines->deleteCurrent();
}

bool TfrmDocWindow::event(QEvent* e) {
    // The base class handles the event first, so the tab order is computed after its own
    // processing.
    const bool done = QWidget::event(e);
    // The base and each kind add their parts, and rows come and go (the
    // payment, the quick search, an outgoing cash order's document): Tab
    // follows what the window shows, in the order it shows it.
    if (e->type() == QEvent::LayoutRequest || e->type() == QEvent::Show)
        ui::orderTabsByPosition(this);
    return done;
}

bool TfrmDocWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* k = static_cast<QKeyEvent*>(event);
    // Insert in a header edit opens its picker.
    if (k->key() == Qt::Key_Insert)
        for (const auto& [column, se] : m_refs)
            if (watched == se->edit()) {
                // Emits the same signal as the picker button, so both ways open the same
                // selection. Returning true consumes the key, and the edit does not see Insert
                // itself.
                emit se->selectRequested();
                return true;
            }
    return QWidget::eventFilter(watched, event);
}

} // namespace lv::documents

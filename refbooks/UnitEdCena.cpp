/*
 * Shows and changes the prices of one goods item, one price type at a time. SetTovar fills the
 * type list and then the grid; after that a change of type reloads the grid through the combo
 * box's signal. The price and date fields are the input for setting a price, and they are filled
 * either from the latest row on a load or from a row the user clicks. Setting and deleting prices
 * both check the right first, then write to the database and refresh the grid.
 */
#include "refbooks/UnitEdCena.h"

#include "core/app/UserRights.h"
#include "core/db/Query.h"
#include "core/services/Prices.h"
#include "core/util/Format.h"
#include "core/util/Messages.h"
#include "platform/DataGrid.h"
#include "platform/DateEdit.h"
#include "platform/FieldSet.h"
#include "platform/FormParts.h"
#include "platform/ModalRun.h"
#include "refbooks/EditRights.h"
#include "refbooks/UnitEdTC.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace lv::refbooks {

TfrmSetCena::TfrmSetCena(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmSetCena"));
    setWindowTitle(QStringLiteral("Установка цены"));
    auto* lay = new QVBoxLayout(this);

    auto* types = new QHBoxLayout;
    auto* typeLabel = new QLabel(QStringLiteral("Тип цены:"), this);
    cbTypeCen = new QComboBox(this);
    cbTypeCen->setObjectName(QStringLiteral("cbTypeCen"));
    typeLabel->setBuddy(cbTypeCen);
    QToolButton* editTC = ui::toolButton(QStringLiteral("btnEditTC"), QStringLiteral("Редактировать тип цены"),
                                         QStyle::SP_FileDialogDetailedView, this);
    QToolButton* newTC =
        ui::toolButton(QStringLiteral("btnNewTC"), QStringLiteral("Добавить тип цены"), QStyle::SP_FileIcon, this);
    QToolButton* delTC =
        ui::toolButton(QStringLiteral("btnDelTC"), QStringLiteral("Удалить тип цены"), QStyle::SP_TrashIcon, this);
    // Price types are not deleted here: their prices and documents keep them.
    delTC->setEnabled(false);
    types->addWidget(typeLabel);
    types->addWidget(cbTypeCen, 1);
    types->addWidget(editTC);
    types->addWidget(newTC);
    types->addWidget(delTC);
    lay->addLayout(types);

    DBGridSpr = new ui::DataGrid(this);
    DBGridSpr->setObjectName(QStringLiteral("DBGridSpr"));
    DBGridSpr->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridSpr->setColumns({{QStringLiteral("DateSet"), QStringLiteral("Дата цены"), 19, QStringLiteral("dd.MM.yyyy"),
                            false, false, Qt::AlignCenter},
                           {QStringLiteral("Cena"), QStringLiteral(" Значение"), 17, QStringLiteral("#,##0.00##"),
                            false, false, Qt::AlignCenter},
                           {QStringLiteral("ID"), {}, 0, {}, true},
                           {QStringLiteral("Id_Tovar"), {}, 0, {}, true},
                           {QStringLiteral("Id_TypeCen"), {}, 0, {}, true}});
    lay->addWidget(DBGridSpr, 1);

    auto* setRow = new QHBoxLayout;
    leCena = new QLineEdit(QStringLiteral("0"), this);
    leCena->setObjectName(QStringLiteral("leCena"));
    leCena->setToolTip(QStringLiteral("Цена"));
    leCena->setMinimumWidth(110);
    dtpDateCena = new ui::DateEdit(QStringLiteral("dtpDateCena"), this);
    dtpDateCena->setToolTip(QStringLiteral("Дата установки цены"));
    auto* priceLabel = new QLabel(QStringLiteral("Цена:"), this);
    priceLabel->setBuddy(leCena);
    auto* dateLabel = new QLabel(QStringLiteral("на дату:"), this);
    dateLabel->setBuddy(dtpDateCena);
    setRow->addWidget(priceLabel);
    setRow->addWidget(leCena, 1);
    setRow->addWidget(dateLabel);
    setRow->addWidget(dtpDateCena);
    lay->addLayout(setRow);

    auto* bottom = new QHBoxLayout;
    QToolButton* set = ui::toolButton(QStringLiteral("btnSetCena"), QStringLiteral("Установить цену"),
                                      QStyle::SP_DialogApplyButton, this, true);
    QToolButton* del = ui::toolButton(QStringLiteral("btndelCena"), QStringLiteral("Удалить цену"),
                                      QStyle::SP_DialogDiscardButton, this, true);
    bottom->addWidget(set);
    bottom->addWidget(del);
    bottom->addStretch();
    QPushButton* close = ui::namedButton(QStringLiteral("btnCancel"), QStringLiteral("Закрыть"), this);
    // Keeps Enter from closing the window through this button; in the price field Enter sets the
    // price, see eventFilter.
    close->setAutoDefault(false);
    bottom->addWidget(close);
    lay->addLayout(bottom);

    connect(cbTypeCen, &QComboBox::currentIndexChanged, this, &TfrmSetCena::LoadCenaInTabl);
    connect(set, &QToolButton::clicked, this, &TfrmSetCena::btnSetCenaClick);
    connect(del, &QToolButton::clicked, this, &TfrmSetCena::btndelCenaClick);
    connect(editTC, &QToolButton::clicked, this, &TfrmSetCena::btnEditTCClick);
    connect(newTC, &QToolButton::clicked, this, &TfrmSetCena::btnNewTCClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Only a mouse click copies a row into the fields. Selecting a row from code does not, so
    // LoadCenaInTabl can select the latest price and still leave today's date.
    connect(DBGridSpr, &QAbstractItemView::clicked, this, &TfrmSetCena::copyRow);
    ui::orderTabsByLayout(this);
    leCena->installEventFilter(this);
    resize(430, 440);
}

void TfrmSetCena::SetTovar(int goodsId) {
    m_goodsId = goodsId;
    // The order matters: LoadTypeCena chooses a type with signals blocked, so the grid has to be
    // loaded explicitly for that type.
    LoadTypeCena();
    LoadCenaInTabl();
}

int TfrmSetCena::typeId() const {
    // Database IDs are taken to be above zero, so callers test for "no type" with typeId() <= 0.
    return cbTypeCen->currentIndex() < 0 ? 0 : cbTypeCen->currentData().toInt();
}

void TfrmSetCena::LoadTypeCena() {
    // Clearing, filling and choosing would each emit currentIndexChanged and query the prices for
    // a half-built list. The price of blocking is that whoever calls this must call LoadCenaInTabl
    // afterwards.
    const QSignalBlocker block(cbTypeCen);
    cbTypeCen->clear();
    db::Query q(QStringLiteral("SELECT ID, name FROM tTypeCena ORDER BY ") + db::ci(QStringLiteral("name")));
    q.exec();
    while (q.next())
        cbTypeCen->addItem(q.toString("name"), q.toInt("ID"));
    if (cbTypeCen->count() > 0)
        cbTypeCen->setCurrentIndex(0);
}

void TfrmSetCena::LoadCenaInTabl() {
    DBGridSpr->open(QStringLiteral("SELECT * FROM tCena WHERE Id_Tovar=%1 AND Id_TypeCen=%2 ORDER BY DateSet")
                        .arg(m_goodsId)
                        .arg(typeId()));
    // The price to change is today's: the field shows the one that holds now
    // (the latest), the date is today's, and a price typed in goes to today
    // unless another day is chosen.
    dtpDateCena->setDate(QDate::currentDate());
    const int rows = DBGridSpr->rows()->rowCount();
    if (rows == 0) {
        leCena->setText(QStringLiteral("0"));
        return;
    }
    // The query sorts by DateSet, so the last row is the latest: with three prices, row 2 is
    // selected and its value goes into the field.
    DBGridSpr->selectRow(rows - 1);
    leCena->setText(formatNumber(DBGridSpr->rows()->value(rows - 1, QStringLiteral("Cena")).toDouble()));
}

void TfrmSetCena::copyRow() {
    if (DBGridSpr->isEmpty())
        return;
    leCena->setText(formatNumber(DBGridSpr->currentValue(QStringLiteral("Cena")).toDouble()));
    // The day is taken along with the price, so a corrected price goes to the day of the clicked
    // row and not to today.
    dtpDateCena->setDate(db::fromDbDateTime(DBGridSpr->currentValue(QStringLiteral("DateSet"))).date());
}

void TfrmSetCena::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    leCena->setFocus();
    // With the whole price selected, the first key typed replaces it.
    leCena->selectAll();
}

void TfrmSetCena::btnSetCenaClick() {
    if (!gEnCenaTovar) {
        showRightsRefusal();
        return;
    }
    // Either separator is taken; the field then shows the program's own.
    QString text = leCena->text().trimmed();
    text.replace(QLatin1Char('.'), kDecimalSeparator);
    leCena->setText(text);
    bool ok = false;
    const double price = parseNumber(text, &ok);
    // Text that is no number, or a price above kMaxPrice, gets a message. Zero, a negative price
    // or a missing type below ends quietly: a 0 left in the field is simply not stored.
    if (!ok || price > kMaxPrice) {
        ShowMessage(ui::numberFieldsMessage());
        return;
    }
    if (price <= 0 || typeId() <= 0)
        return;
    SetPrice(m_goodsId, typeId(), price, dtpDateCena->dateTime());
    // The row is found again by its day, because a new price may have landed anywhere in the date
    // order. Only the dates are compared, so a time of day stored in DateSet does not matter.
    const QDate day = dtpDateCena->date();
    DBGridSpr->refresh();
    for (int r = 0; r < DBGridSpr->rows()->rowCount(); ++r)
        if (db::fromDbDateTime(DBGridSpr->rows()->value(r, QStringLiteral("DateSet"))).date() == day)
            DBGridSpr->selectRow(r);
    // Written from the parsed number, so the field ends up in the program's own number format.
    leCena->setText(formatNumber(price));
}

void TfrmSetCena::btndelCenaClick() {
    if (!gEnCenaTovar) {
        showRightsRefusal();
        return;
    }
    // Without a row there is no ID to delete by.
    if (typeId() <= 0 || DBGridSpr->isEmpty())
        return;
    db::exec(QStringLiteral("DELETE FROM tCena WHERE ID=%1").arg(DBGridSpr->currentId()));
    // The price and date fields are left as they were; only the grid changes.
    DBGridSpr->refresh();
}

void TfrmSetCena::editType(int id) {
    TfrmEdTC dlg(this);
    // An ID of -1 opens a new type, any other the stored one.
    dlg.LoadElement(id);
    if (ui::execDialog(dlg) != QDialog::Accepted)
        return;
    LoadTypeCena();
    // The list is sorted by name, so a new or renamed type can stand at any position; it is looked
    // up by ID, which the dialog knows after the save.
    const int at = cbTypeCen->findData(dlg.elementId());
    if (at >= 0)
        cbTypeCen->setCurrentIndex(at);
    // Needed although setCurrentIndex may already have loaded the prices: LoadTypeCena has chosen
    // index 0 without a signal, so a type found at 0 changes no index and emits nothing.
    LoadCenaInTabl();
}

void TfrmSetCena::btnEditTCClick() {
    if (cbTypeCen->count() > 0)
        editType(typeId());
}

void TfrmSetCena::btnNewTCClick() {
    editType(-1);
}

bool TfrmSetCena::eventFilter(QObject* o, QEvent* e) {
    if (o == leCena && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            btnSetCenaClick();
            // The focus leaves the price field whether or not the price was accepted.
            cbTypeCen->setFocus();
            // Returning true stops the key here; otherwise the dialog would handle Enter as well.
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

} // namespace lv::refbooks

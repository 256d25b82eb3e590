/*
 * Runs the purchase order window: its line grid, a panel that fills the order by a condition, and
 * the printed order form. The panel is built hidden in the constructor, opened by N_AddCondClick
 * and read by btnWORKClick, which passes warehouse, goods and season to the record's
 * fillByCondition. The record does the filling, while the window asks the questions, reports
 * failures and rereads the grid. The order has to be stored before it can be filled.
 */
#include "documents/UnitDocSakPost.h"

#include "core/db/DbError.h"
#include "core/kinds/Kinds.h"
#include "core/util/Messages.h"
#include "documents/LineGrids.h"
#include "documents/PurchaseOrderPrint.h"
#include "platform/SelectionEdit.h"
#include "platform/SplitButton.h"
#include "refbooks/SprSelect.h"
#include "shell/Dispatch.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

namespace lv::documents {

const QString TfrmDocSakPost::kAskClear = QStringLiteral("Очистить таблицу перед заполнением?");
const QString TfrmDocSakPost::kFillFailed = QStringLiteral("Ошибка при добавлении спсика!");
const QString TfrmDocSakPost::kNothingFound = QStringLiteral("Товаров для заказа по условию не найдено.");

TfrmDocSakPost::TfrmDocSakPost(QWidget* parent) : TfrmDocWindow(std::make_unique<PurchaseOrderRecord>(), parent) {
    setObjectName(QStringLiteral("frmDocSakPost"));
    btnAddSTR()->addItem(QStringLiteral("Подбор по условию"), [this] { N_AddCondClick(); });
    // Items are addressed by position: index 2 is the item just added, so it relies on the common
    // window having put two items in this button before. An item added there earlier would shift
    // the object name to another action.
    btnAddSTR()->itemAction(2)->setObjectName(QStringLiteral("N_AddCond"));
    buildFillPanel();
    addPrintForm(QStringLiteral("Заказ поставщику (Ф-1)"), [this] { N_SakazP_F1Click(); });
    printButton()->itemAction(0)->setObjectName(QStringLiteral("N_SakazP_F1"));
}

void TfrmDocSakPost::buildFillPanel() {
    QWidget* pan = headerGrid()->parentWidget();
    m_cpParam = new QGroupBox(QStringLiteral("Параметры заказа"), pan);
    m_cpParam->setObjectName(QStringLiteral("cpParam"));
    auto* grid = new QGridLayout(m_cpParam);

    m_stSkladGP = new ui::SelectionEdit(QStringLiteral("Склад:"), QStringLiteral("По всем"), m_cpParam);
    m_stSkladGP->setNames(QStringLiteral("stSkladGP"), QStringLiteral("btnSelSklad"), QStringLiteral("btnDelSklad"));
    m_stSkladGP->selectButton()->setToolTip(QStringLiteral("Выбрать склад"));
    m_stSkladGP->clearButton()->setToolTip(QStringLiteral("По всем"));
    m_stTovar =
        new ui::SelectionEdit(QStringLiteral("Группа товара / товар:"), QStringLiteral("Все товары"), m_cpParam);
    m_stTovar->setNames(QStringLiteral("stTovar"), QStringLiteral("btnSelectGroup"), QStringLiteral("btnDelGROUP"));
    m_stTovar->selectButton()->setToolTip(QStringLiteral("Выбрать группу товара"));
    m_stTovar->clearButton()->setToolTip(QStringLiteral("Все товары"));
    // A goods group may be chosen here, but never as a line of the order.
    connect(m_stSkladGP, &ui::SelectionEdit::selectRequested, this, [this] {
        // The permission to choose groups is set for the whole window, not for one field, so the
        // warehouse request switches it off explicitly before asking.
        refbooks::setAllowGroups(this, false);
        refbooks::askForSelection(m_stSkladGP->edit(), spr::Sklad, shell::mode::SelectOne);
    });
    // Groups are allowed for the goods field before the request is made. The permission is taken
    // back at two points: at once if askForSelection returns false, or by the changed handler
    // below when a choice arrives. Without this, a later choice of order lines could bring in a
    // group.
    connect(m_stTovar, &ui::SelectionEdit::selectRequested, this, [this] {
        refbooks::setAllowGroups(this, true);
        if (!refbooks::askForSelection(m_stTovar->edit(), spr::Tovar, shell::mode::SelectOne))
            refbooks::setAllowGroups(this, false);
    });
    connect(m_stTovar, &ui::SelectionEdit::changed, this, [this] { refbooks::setAllowGroups(this, false); });

    m_cbSezon = new QCheckBox(QStringLiteral("Учитывать сезонность товара"), m_cpParam);
    m_cbSezon->setObjectName(QStringLiteral("cbSezon"));
    m_btnWORK = new QPushButton(QStringLiteral("Выполнить"), m_cpParam);
    m_btnWORK->setObjectName(QStringLiteral("btnWORK"));
    // In a QDialog, an auto-default button may be pressed by Enter typed in another field; the
    // fill must start only from a deliberate click.
    m_btnWORK->setAutoDefault(false);
    auto* close = new QToolButton(m_cpParam);
    close->setObjectName(QStringLiteral("btnCloseParam"));
    close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    close->setToolTip(QStringLiteral("Закрыть параметры заказа"));
    connect(close, &QToolButton::clicked, m_cpParam, &QWidget::hide);
    connect(m_btnWORK, &QPushButton::clicked, this, &TfrmDocSakPost::btnWORKClick);

    grid->addWidget(m_stSkladGP, 0, 0);
    grid->addWidget(m_stTovar, 0, 1);
    auto* row = new QHBoxLayout;
    row->addWidget(m_cbSezon);
    row->addStretch();
    row->addWidget(m_btnWORK);
    row->addWidget(close);
    grid->addLayout(row, 1, 0, 1, 2);
    headerGrid()->addWidget(m_cpParam, headerRow(), 0, 1, 2);
    // The panel stays hidden until N_AddCondClick shows it. Its fields are created once, so hiding
    // and showing it keeps the entered condition.
    m_cpParam->hide();
}

// ---------------------------------------------------------------------------
// Lines

QString TfrmDocSakPost::gridSql() const {
    // The unit is the line's own: the order may count goods in their main
    // unit. Lines whose goods or unit is gone still show.
    return QStringLiteral("SELECT T1.ID as idStr, tTovar.ID as idTov, T1.id_okei, tTovar.kod, tTovar.Name as "
                          "TovarName, tOKEI.Name as NameEI, T1.kolvo FROM (tTabSakPost T1 LEFT JOIN tTovar ON "
                          "T1.id_tovar=tTovar.ID) LEFT JOIN tOKEI ON T1.id_okei=tOKEI.ID WHERE T1.id_doc=%1 ORDER BY "
                          "T1.ID")
        .arg(record().id());
}

GridColumns TfrmDocSakPost::gridColumns() const {
    GridColumns c = linesGridKeys(record());
    // The unit key goes before the last two key columns, following the SELECT in gridSql, where
    // id_okei stands ahead of kod and TovarName. NameEI and kolvo are then appended in the order
    // they are selected. A change to either list has to be matched in the other.
    c.insert(c.end() - 2, {QStringLiteral("id_okei"), {}, 0, {}, true});
    c.push_back({QStringLiteral("NameEI"), QStringLiteral("Ед.изм"), 7, {}, false, false, Qt::AlignCenter});
    c.push_back({QStringLiteral("kolvo"), QStringLiteral("Кол-во"), 9, QStringLiteral("#0.000")});
    return c;
}

// Only the unit cell has a command here. The empty optional says that the column has none, which
// keeps that case apart from whatever text switchUnit returns, even an empty one.
std::optional<QString> TfrmDocSakPost::cellCommand(int key, const QString& field) {
    if (field != QLatin1String("NameEI"))
        return std::nullopt;
    return order().switchUnit(key);
}

bool TfrmDocSakPost::editableField(const QString& field) const {
    return field == QLatin1String("kolvo");
}

void TfrmDocSakPost::selectionColumns(QStringList& columns, QStringList& expressions) const {
    // Each goods item chosen is ordered in its base unit.
    columns << QStringLiteral("id_okei");
    // The two lists are parallel, so the expression must sit at the same position as its column.
    // T1 belongs to the query these parts are put into, while TT is local to the subquery. A goods
    // item that is not found gives NULL as its unit.
    expressions << QStringLiteral("(SELECT TT.id_bas_ei FROM tTovar TT WHERE TT.ID=T1.id_element)");
}

// Going read-only closes the panel, but becoming editable again does not reopen it; that takes
// N_AddCondClick.
void TfrmDocSakPost::setKindReadOnly(bool readOnly) {
    if (readOnly)
        m_cpParam->hide();
}

// ---------------------------------------------------------------------------
// Filling by condition

void TfrmDocSakPost::N_AddCondClick() {
    if (record().isReadOnly())
        return;
    m_cpParam->show();
    m_stSkladGP->edit()->setFocus();
}

void TfrmDocSakPost::btnWORKClick() {
    if (record().isReadOnly() || !ensureStored())
        return;
    // The question is asked only when there is something to clear. With 0 lines, clear is false
    // and no prompt appears; with 3 lines, Yes gives true, and No gives false, so the fill runs
    // without clearing.
    const bool clear = record().lineCount() > 0 && AskYesNo(kAskClear);
    OrderFillCondition f;
    f.sklad = m_stSkladGP->elementId();
    f.goods = m_stTovar->tag();
    f.season = m_cbSezon->isChecked();
    int added = 0;
    try {
        added = order().fillByCondition(f, clear);
    } catch (const db::DbError& e) {
        // After a failure the panel stays open with its condition, so the user can change it and
        // try again. The grid is still reread, to show what the table holds after the attempt.
        ShowMessage(kFillFailed + QLatin1Char('\r') + e.text());
        refreshTab();
        return;
    }
    // Finding nothing is not an error: the panel closes and the grid is reread just as after a
    // fill that added lines. The message comes last, so the window behind it already shows the
    // result.
    m_cpParam->hide();
    refreshTab();
    updateCaption();
    TabDoc()->setFocus();
    if (added == 0)
        ShowMessage(kNothingFound);
}

// ---------------------------------------------------------------------------
// Printing

void TfrmDocSakPost::N_SakazP_F1Click() {
    // The form is of the stored lines; a new order has none yet.
    if (!printAllowed())
        return;
    runReport([this] { return purchaseOrderForm(record()); });
}

} // namespace lv::documents

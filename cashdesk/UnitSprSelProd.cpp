/*
 * Lets the cashier pick one production-order line from a period. The date bounds drive a database
 * query in RefreshList, while the search text and field only filter the rows already read. Both
 * the grid and the search box send their keys through one event filter, so the list can be
 * searched, walked and chosen from without the mouse. A choice stores the line's ID and accepts
 * the dialog; selectedId() stays 0 until then.
 */
#include "cashdesk/UnitSprSelProd.h"

#include "core/db/Query.h"
#include "platform/DataGrid.h"
#include "platform/DateEdit.h"
#include "platform/FormParts.h"
#include "refbooks/SprKinds.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lv::cashdesk {

namespace {
// Indexed by the position in the search-field box, so the order must match the items added to it
// in the constructor.
const char* const kSearchFields[] = {"name_prod", "str_dop_info"};
}

TfrmSprSelProd::TfrmSprSelProd(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmSprSelProd"));
    setWindowTitle(QStringLiteral("Справочник: Продукция"));
    auto* lay = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    m_fields = new QComboBox(this);
    m_fields->setObjectName(QStringLiteral("cbFieldsSearch"));
    m_fields->addItems({QStringLiteral("Наименование"), QStringLiteral("Дополнительно")});
    m_find = new QLineEdit(this);
    m_find->setObjectName(QStringLiteral("FindStr"));
    m_dateMin = new ui::DateEdit(QStringLiteral("dtDateMIN"), this);
    m_dateMin->setToolTip(QStringLiteral("Левая граница даты производства изделий"));
    m_btnSelect = ui::namedButton(QStringLiteral("btnSelect"), QStringLiteral("Выбрать"), this);
    m_btnSelect->setAutoDefault(false);
    top->addWidget(new QLabel(QStringLiteral("Поиск:"), this));
    top->addWidget(m_fields);
    top->addWidget(m_find, 1);
    top->addWidget(new QLabel(QStringLiteral("с"), this));
    top->addWidget(m_dateMin);
    top->addWidget(m_btnSelect);
    lay->addLayout(top);
    m_grid = new ui::DataGrid(this);
    m_grid->setObjectName(QStringLiteral("dbGridSpr"));
    m_grid->setColumns({{QStringLiteral("ID"), {}, 0, {}, true},
                        {QStringLiteral("shtrich"), QStringLiteral("Штрихкод"), 15},
                        {QStringLiteral("name_prod"), QStringLiteral("Наименование"), 40},
                        {QStringLiteral("cena"), QStringLiteral("Цена"), 15, QStringLiteral("#,##0.00")},
                        {QStringLiteral("datedoc"), QStringLiteral("Дата пр-ва"), 14},
                        {QStringLiteral("str_dop_info"), QStringLiteral("Дополнительно"), 30}});
    lay->addWidget(m_grid, 1);
    resize(900, 500);

    // After another field is chosen the focus returns to the search text, so typing can go on at
    // once.
    connect(m_fields, &QComboBox::currentIndexChanged, this, [this] {
        applyFilter();
        m_find->setFocus();
    });
    connect(m_find, &QLineEdit::textChanged, this, [this] { applyFilter(); });
    connect(m_dateMin, &QDateTimeEdit::dateTimeChanged, this, [this] { RefreshList(); });
    connect(m_btnSelect, &QPushButton::clicked, this, &TfrmSprSelProd::btnSelectClick);
    connect(m_grid, &QAbstractItemView::doubleClicked, this, &TfrmSprSelProd::btnSelectClick);
    m_grid->installEventFilter(this);
    m_find->installEventFilter(this);
    // Comes last because it runs the first query, which needs the grid, the date editor and the
    // search controls in place. Until a caller gives the sale's moment, the right bound is the
    // time the dialog was created.
    setDateMax(m_dateMax);
}

void TfrmSprSelProd::setDateMax(const QDateTime& dt) {
    m_dateMax = dt;
    // Without the blocker a changed left date would run RefreshList from the signal and the list
    // would be read twice. The explicit call below is needed anyway, as the right bound may move
    // while the left day stays the same.
    const QSignalBlocker block(m_dateMin);
    // The same seven days as the back office's list of made products.
    m_dateMin->setDate(refbooks::productDateRange(dt).min.date());
    RefreshList();
}

// Keeps the cashier's place by row number, not by ID: row 5 stays row 5 if the new list is long
// enough, while a list of three rows, or no row chosen before, starts at the first.
void TfrmSprSelProd::RefreshList() {
    const int row = m_grid->currentRowIndex();
    // The left bound is a day, taken from its start whatever time of day the
    // editor carries; the right one is the sale's moment.
    m_grid->open(QStringLiteral("SELECT T1.ID, T1.shtrich, T1.name_prod, T1.cena, ") +
                     db::dayTextSql(QStringLiteral("T2.dt_doc"), db::DayText::Short) +
                     QStringLiteral(" AS datedoc, T1.str_dop_info FROM tPRMDocSakTab T1, tPRMDocSakaz T2 WHERE "
                                    "((T1.id_doc=T2.ID) AND (T2.dt_doc BETWEEN :pDateMin AND :pDateMax)) "
                                    "ORDER BY T2.dt_doc, T1.ID"),
                 {{":pDateMin", db::dayStart(m_dateMin->date())}, {":pDateMax", m_dateMax}});
    // The newly read rows are put under the search text still standing in the box before a row is
    // selected.
    applyFilter();
    const int rows = m_grid->rows()->rowCount();
    if (rows > 0)
        m_grid->selectRow(row >= 0 && row < rows ? row : 0);
}

void TfrmSprSelProd::applyFilter() {
    // The clamp covers a box with no current item, whose index of -1 then means the name.
    m_grid->setFilter(QString::fromLatin1(kSearchFields[std::clamp(m_fields->currentIndex(), 0, 1)]), m_find->text());
}

// With no usable ID, as in an empty list, the dialog stays open and the earlier selection is
// untouched.
void TfrmSprSelProd::btnSelectClick() {
    const int id = m_grid->currentValue(QStringLiteral("ID")).toInt();
    if (id <= 0)
        return;
    m_selected = id;
    accept();
}

bool TfrmSprSelProd::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && ui::isEnterPress(event)) {
        btnSelectClick();
        return true;
    }
    if (watched == m_find && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Down || key == Qt::Key_Up || key == Qt::Key_PageDown || key == Qt::Key_PageUp) {
            m_grid->setFocus();
            // The same key press is handed on, so the first Down already moves in the list instead
            // of only changing the focus. It passes through this filter again, now with the grid
            // as the watched object, and so isn't forwarded twice.
            QCoreApplication::sendEvent(m_grid, event);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace lv::cashdesk

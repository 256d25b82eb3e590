/*
 * Edits a selling season and the months that belong to it. The name and comment go through the
 * base editor's field bindings and are stored on save, while months are rows of tSezonList that
 * are inserted and deleted directly by the buttons. Adding needs the season's ID, so a new season
 * is saved on the way. After a change the grid is read again from the database, which makes the
 * table and not the widget the source of the month list.
 */
#include "refbooks/UnitEditSezon.h"

#include "core/db/DbError.h"
#include "core/db/Query.h"
#include "core/kinds/Kinds.h"
#include "core/util/Messages.h"
#include "platform/DataGrid.h"
#include "platform/FormParts.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace lv::refbooks {

namespace {
TfrmElementEditor::Setup sezonSetup() {
    return {.table = QStringLiteral("tSezon"), .lockKind = spr::Sezon, .caption = QStringLiteral("Сезон продажи")};
}
} // namespace

// Calendar order matters: month m is the entry m - 1 here, and the rows of the list in the add
// panel are turned back into month numbers the same way. The list is built once, on the first
// call.
const QStringList& TfrmEditSezon::monthNames() {
    static const QStringList names{QStringLiteral("Январь"),  QStringLiteral("Февраль"), QStringLiteral("Март"),
                                   QStringLiteral("Апрель"),  QStringLiteral("Май"),     QStringLiteral("Июнь"),
                                   QStringLiteral("Июль"),    QStringLiteral("Август"),  QStringLiteral("Сентябрь"),
                                   QStringLiteral("Октябрь"), QStringLiteral("Ноябрь"),  QStringLiteral("Декабрь")};
    return names;
}

TfrmEditSezon::TfrmEditSezon(QWidget* parent) : TfrmElementEditor(sezonSetup(), parent) {
    setObjectName(QStringLiteral("frmEditSezon"));
    auto* lay = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    leName = ui::addLabeledEdit(form, QStringLiteral("leName"), QStringLiteral("Наименование:"));
    leKomment = ui::addLabeledEdit(form, QStringLiteral("leKomment"), QStringLiteral("Комментарий:"));
    leName->setMaxLength(50);
    leKomment->setMaxLength(100);
    lay->addLayout(form);

    auto* months = new QGroupBox(QStringLiteral("Список месяцев входящих в сезон"), this);
    auto* ml = new QVBoxLayout(months);
    auto* bar = new QHBoxLayout;
    QToolButton* add = ui::toolButton(QStringLiteral("btnAddProdukt"), QStringLiteral("Добавить месяц"),
                                      QStyle::SP_FileDialogNewFolder, months, true);
    QToolButton* del = ui::toolButton(QStringLiteral("btnDelProdukt"), QStringLiteral("Удалить месяц"),
                                      QStyle::SP_TrashIcon, months, true);
    bar->addWidget(add);
    bar->addWidget(del);
    bar->addStretch();
    ml->addLayout(bar);
    grid = new ui::DataGrid(months);
    grid->setObjectName(QStringLiteral("DBGridSpr"));
    grid->setColumns({{QStringLiteral("str_mount"), QStringLiteral("Месяц"), 0},
                      {QStringLiteral("num_mount"), {}, 0, {}, true},
                      {QStringLiteral("ID"), {}, 0, {}, true}});
    grid->horizontalHeader()->setStretchLastSection(true);
    ml->addWidget(grid, 1);

    panelAdd = new QGroupBox(QStringLiteral("Добавление месяца"), months);
    panelAdd->setObjectName(QStringLiteral("cpADD"));
    auto* pl = new QVBoxLayout(panelAdd);
    lbMonths = new QListWidget(panelAdd);
    lbMonths->setObjectName(QStringLiteral("lbMonths"));
    lbMonths->addItems(monthNames());
    // A row is current from the start, so "Добавить" has a month to work with even if the user
    // never touches the list.
    lbMonths->setCurrentRow(0);
    pl->addWidget(lbMonths);
    auto* pb = new QHBoxLayout;
    QPushButton* work = ui::namedButton(QStringLiteral("btnWORK"), QStringLiteral("Добавить"), panelAdd);
    QPushButton* hide = ui::namedButton(QStringLiteral("cpADDClose"), QStringLiteral("Скрыть"), panelAdd);
    pb->addStretch();
    pb->addWidget(work);
    pb->addWidget(hide);
    pl->addLayout(pb);
    ml->addWidget(panelAdd);
    panelAdd->hide();
    lay->addWidget(months, 1);
    addButtonRow(lay);

    connect(add, &QToolButton::clicked, this, &TfrmEditSezon::btnAddProduktClick);
    connect(del, &QToolButton::clicked, this, &TfrmEditSezon::btnDelProduktClick);
    connect(work, &QPushButton::clicked, this, &TfrmEditSezon::btnWORKClick);
    // Activating a month, for instance with Enter, takes the same path as the "Добавить" button.
    connect(lbMonths, &QListWidget::itemActivated, this, &TfrmEditSezon::btnWORKClick);
    connect(hide, &QPushButton::clicked, this, &TfrmEditSezon::cpADDButtonClick);
    // The filter is needed because the list has the focus while the panel is open and would be the
    // first to get Esc.
    lbMonths->installEventFilter(this);

    field(leName, QStringLiteral("name")).required().defaultValue(QStringLiteral("Новый сезон"));
    field(leKomment, QStringLiteral("koment"));
    setPreferredSize({380, 420});
}

void TfrmEditSezon::clearForNew() {
    TfrmElementEditor::clearForNew();
    // The default name comes selected, so typing replaces it at once.
    leName->selectAll();
}

void TfrmEditSezon::setFieldsReadOnly(bool readOnly) {
    // The months stay editable while another user has the season open: only
    // its name and comment are his.
    leName->setReadOnly(readOnly);
    leKomment->setReadOnly(readOnly);
}

void TfrmEditSezon::LoadMonths() {
    // The month names come in as parameters: the statement holds no text.
    QString cases;
    db::ParamList params{{QStringLiteral(":pSezonID"), elementId()}};
    // Each pass adds one branch and its parameter: for m = 3 the text is " WHEN 3 THEN :m3" and
    // :m3 is bound to "Март", entry 2 of the names. The rows are sorted by num_mount, since
    // sorting by the name would put "Август" first.
    for (int m = 1; m <= 12; ++m) {
        cases += QStringLiteral(" WHEN %1 THEN :m%1").arg(m);
        params.emplace_back(QStringLiteral(":m%1").arg(m), monthNames().at(m - 1));
    }
    grid->open(QStringLiteral("SELECT ID, num_mount, CASE num_mount") + cases +
                   QStringLiteral(" END AS str_mount FROM tSezonList WHERE id_sezon=:pSezonID ORDER BY num_mount"),
               params);
}

void TfrmEditSezon::btnAddProduktClick() {
    panelAdd->show();
    lbMonths->setFocus();
}

// Shared by the "Скрыть" button and Esc; nothing is added.
void TfrmEditSezon::cpADDButtonClick() {
    panelAdd->hide();
    grid->setFocus();
}

void TfrmEditSezon::btnWORKClick() {
    // The months belong to a stored season: a new one is saved first.
    if (record().isNew() && !btnSaveClick())
        return;
    // Rows count from 0, so row 2 is month 3. With no current row the result is -1 + 1 = 0, which
    // the range check rejects; the panel then closes without an insert.
    const int month = lbMonths->currentRow() + 1;
    if (month >= 1 && month <= 12) {
        // Added only when the season does not have it yet, in one statement.
        db::exec(
            QStringLiteral("INSERT INTO tSezonList (id_sezon, num_mount) SELECT :pSezonID, :pNumMount "
                           "WHERE NOT EXISTS (SELECT ID FROM tSezonList WHERE id_sezon=:pSezonID2 AND "
                           "num_mount=:pNumMount2)"),
            {{":pSezonID", elementId()}, {":pNumMount", month}, {":pSezonID2", elementId()}, {":pNumMount2", month}});
        LoadMonths();
        // The row is looked up by season and month rather than taken from the insert, so a month
        // that was already there is found and selected too.
        grid->locateId(db::scalar(QStringLiteral("SELECT ID FROM tSezonList WHERE id_sezon=%1 AND num_mount=%2")
                                      .arg(elementId())
                                      .arg(month)));
    }
    panelAdd->hide();
    // The keyboard stays with the months.
    grid->setFocus();
}

bool TfrmEditSezon::eventFilter(QObject* o, QEvent* e) {
    // Esc in the month list closes the panel, not the season.
    if (o == lbMonths && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
        cpADDButtonClick();
        // Returning true ends the handling of the key; passed on, Esc could travel up to the
        // window. Other keys and events go to the base class.
        return true;
    }
    return TfrmElementEditor::eventFilter(o, e);
}

void TfrmEditSezon::btnDelProduktClick() {
    // Without rows there is no current ID to delete.
    if (grid->isEmpty())
        return;
    // The row goes at once, by its own ID and apart from the season's save, so closing the window
    // without saving does not bring the month back.
    db::exec(QStringLiteral("DELETE FROM tSezonList WHERE ID=") + QString::number(grid->currentId()));
    grid->refresh();
}

} // namespace lv::refbooks

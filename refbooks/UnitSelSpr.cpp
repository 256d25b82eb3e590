#include "refbooks/UnitSelSpr.h"

#include "core/util/Messages.h"
#include "platform/DataGrid.h"
#include "platform/FormParts.h"
#include "platform/WindowFit.h"
#include "refbooks/ElementRefs.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace lv::refbooks {

TfrmSelSpr::TfrmSelSpr(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmSelSpr"));
    setWindowTitle(QStringLiteral("Выбор элемента справочника"));
    auto* lay = new QVBoxLayout(this);
    m_grid = new ui::DataGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGrid"));
    lay->addWidget(m_grid, 1);

    m_propertyButtons = new QWidget(this);
    auto* prop = new QHBoxLayout(m_propertyButtons);
    prop->setContentsMargins(0, 0, 0, 0);
    QPushButton* add = ui::namedButton(QStringLiteral("btnNew"), QStringLiteral("Новый"), m_propertyButtons);
    QPushButton* edit =
        ui::namedButton(QStringLiteral("btnEditElem"), QStringLiteral("Редактировать элемент"), m_propertyButtons);
    QPushButton* del =
        ui::namedButton(QStringLiteral("btnDelElem"), QStringLiteral("Удалить элемент"), m_propertyButtons);
    prop->addWidget(add);
    prop->addWidget(edit);
    prop->addWidget(del);
    prop->addStretch();
    lay->addWidget(m_propertyButtons);
    m_propertyButtons->hide();

    auto* row = new QHBoxLayout;
    row->addStretch();
    QPushButton* cancel = ui::namedButton(QStringLiteral("btnCancel"), QStringLiteral("Отменить"), this);
    m_btnSelect = ui::namedButton(QStringLiteral("btnSelect"), QStringLiteral("Выбрать"), this);
    m_btnSelect->setDefault(true);
    row->addWidget(cancel);
    row->addWidget(m_btnSelect);
    lay->addLayout(row);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_btnSelect, &QPushButton::clicked, this, &TfrmSelSpr::btnSelectClick);
    connect(add, &QPushButton::clicked, this, &TfrmSelSpr::btnNewClick);
    connect(edit, &QPushButton::clicked, this, &TfrmSelSpr::btnEditElemClick);
    connect(del, &QPushButton::clicked, this, &TfrmSelSpr::btnDelElemClick);
    connect(m_grid, &ui::DataGrid::rowActivated, this, &TfrmSelSpr::btnSelectClick);
    m_grid->installEventFilter(this);
    // The size a kind does not set: room for a dozen rows.
    resize(360, 360);
}

void TfrmSelSpr::SetKindSpr(int kind) {
    m_kind = kind;
    const selspr::Config c = selspr::configFor(kind, m_in);
    if (!c.known)
        return;
    m_grid->setKeyField(c.keyField);
    m_grid->setColumns(c.columns);
    m_grid->horizontalHeader()->setVisible(c.headers);
    m_grid->open(c.sql, c.params);
    if (!c.caption.isEmpty())
        setWindowTitle(c.caption);
    // The list's own size where it has one, but never narrower than its
    // buttons and its caption need.
    const int least = std::max(minimumSizeHint().width(), ui::captionWidth(this));
    resize(std::max(c.size.width() > 0 ? c.size.width() : width(), least),
           c.size.height() > 0 ? c.size.height() : height());
    m_propertyButtons->setVisible(kind == selspr::PropertyValues);
    // An empty list cannot be chosen from; double-click still chooses a
    // value added here afterwards.
    m_btnSelect->setEnabled(!m_grid->isEmpty());
    m_grid->setFocus();
    if (isVisible())
        fitTexts();
}

void TfrmSelSpr::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The rows on the screen are known only now.
    fitTexts();
}

void TfrmSelSpr::fitTexts() {
    // A counterparty or warehouse cut short helps nobody: each column grows to
    // the longest text on the screen, within reason, and the list widens to
    // show them side by side (inside the screen).
    int columns = 0;
    for (int c = 0; c < m_grid->model()->columnCount(); ++c)
        if (!m_grid->isColumnHidden(c)) {
            ui::growColumnToRows(m_grid, c, 80);
            columns += m_grid->columnWidth(c);
        }
    const int wanted = columns + (width() - m_grid->viewport()->width());
    if (wanted > width()) {
        resize(wanted, height());
        ui::fitToScreen(this);
    }
}

void TfrmSelSpr::btnSelectClick() {
    if (!selspr::isKnownKind(m_kind) || m_grid->isEmpty())
        return;
    m_chosenId = m_grid->currentId();
    m_chosenText = selspr::chosenText(m_kind, *m_grid->rows(), m_grid->currentRowIndex());
    accept();
}

bool TfrmSelSpr::eventFilter(QObject* watched, QEvent* event) {
    // Enter on a row chooses it, as a double-click does: also a value added
    // to a list that was empty when it opened, whose "Выбрать" stays off.
    if (watched == m_grid && ui::isEnterPress(event)) {
        btnSelectClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmSelSpr::btnNewClick() {
    if (m_kind != selspr::PropertyValues)
        return;
    const auto name = InputQuery(QStringLiteral("Новое свойство"), QStringLiteral("Наименование:"));
    if (!name || name->trimmed().isEmpty())
        return;
    const int id = selspr::addPropertyValue(m_in.numSV, *name);
    m_grid->refresh();
    m_grid->locateId(id);
}

void TfrmSelSpr::btnEditElemClick() {
    if (m_kind != selspr::PropertyValues || m_grid->isEmpty())
        return;
    const QString current = m_grid->currentValue(QStringLiteral("name")).toString();
    const auto name = InputQuery(QStringLiteral("Изменить свойство"), QStringLiteral("Наименование:"), current);
    if (!name || name->trimmed().isEmpty() || *name == current)
        return;
    selspr::renamePropertyValue(m_grid->currentId(), *name);
    m_grid->refresh();
}

void TfrmSelSpr::btnDelElemClick() {
    if (m_kind != selspr::PropertyValues || m_grid->isEmpty())
        return;
    if (!AskDeleteYesNo(QStringLiteral("Хотите действительно удалить элемент?")))
        return;
    const ElementDeletion d = deleteElement(spr::SVTovar, m_grid->currentId());
    if (const QString msg = deletionMessage(d); !msg.isEmpty())
        ShowMessage(msg);
    m_grid->refresh();
}

} // namespace lv::refbooks

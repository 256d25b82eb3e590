/*
 * Edits a group's simple variables in a single grid of names and letters. Cell edits go straight
 * to simplevars through the store callback, while adding and deleting change the data first, then
 * reread the grid and mark the dialog as changed.
 */
#include "production/UnitEditPAA.h"

#include "core/util/Messages.h"
#include "platform/DataGrid.h"

#include <QVBoxLayout>

namespace lv::production {

TfrmEditPerAA::TfrmEditPerAA(QWidget* parent)
    : VarGroupDialog(GroupKind::Simple, QStringLiteral("Переменные простого типа"), parent) {
    setObjectName(QStringLiteral("frmEditPerAA"));
    TabPAA = new ui::DataGrid(this);
    TabPAA->setObjectName(QStringLiteral("TabPAA"));
    TabPAA->setColumns({{QStringLiteral("ID"), {}, 0, {}, true},
                        {QStringLiteral("name"), QStringLiteral("Параметр"), 30},
                        {QStringLiteral("bukva"), QStringLiteral("Перем."), 4, {}, false, false, Qt::AlignCenter}});
    gridArea()->addWidget(TabPAA);
    GridActions a;
    a.grid = TabPAA;
    a.editableFields = {QStringLiteral("name"), QStringLiteral("bukva")};
    a.keysAct = [this] { return !TabPAA->isEmpty(); };
    a.add = [this] { btnAddClick(); };
    a.remove = [this] { btnDelClick(); };
    // Any field other than name is written as the letter, so a new entry in editableFields needs
    // its own branch here.
    a.store = [](const QVariant& key, const QString& field, const QString& text) {
        if (field == QLatin1String("name"))
            simplevars::setName(key.toInt(), text);
        else
            simplevars::setLetter(key.toInt(), text);
    };
    addGrid(std::move(a));
    resize(460, 420);
}

void TfrmEditPerAA::LoadPeremA() {
    TabPAA->open(simplevars::selectSql(m_group.id()));
}

void TfrmEditPerAA::RefReshTabAA() {
    TabPAA->refresh();
}

void TfrmEditPerAA::btnAddClick() {
    if (isReadOnly())
        return;
    // The suggested number is the row count plus one: four rows suggest "Параметр 5", even if a
    // row of that name already exists after a deletion.
    const auto name = askName(QStringLiteral("Добавление новой переменной"), QStringLiteral("Наименование переменной:"),
                              QStringLiteral("Параметр %1").arg(TabPAA->rows()->rowCount() + 1));
    if (!name)
        return;
    const int id = simplevars::add(m_group.id(), *name);
    // The grid must be reread before locateId, since the new row is not in it until then.
    RefReshTabAA();
    TabPAA->locateId(id);
    markChanged();
}

void TfrmEditPerAA::btnDelClick() {
    if (isReadOnly() || TabPAA->isEmpty())
        return;
    if (!AskDeleteYesNo(
            QStringLiteral("Удаление переменной может повлиять на расчет\rматериалов и цены готового изделия при "
                           "пересчете!\rПРОДОЛЖИТЬ?")))
        return;
    // The id is read from the current row, so the removal has to come before the refresh.
    simplevars::remove(TabPAA->currentId());
    RefReshTabAA();
    markChanged();
}

} // namespace lv::production

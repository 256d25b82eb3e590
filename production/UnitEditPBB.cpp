/*
 * Edits choice variables in three linked grids: parameters, the options of the current parameter,
 * and the variables with their values under the current option. Moving to another row reloads the
 * grids that depend on it, always from parameter to option to variable. The add and delete
 * handlers are shared by the three grids and decide by the active one what to change. Afterwards
 * the affected grids are reread from that level down, so none keeps rows of a previous selection.
 */
#include "production/UnitEditPBB.h"

#include "core/db/DbError.h"
#include "core/util/Messages.h"
#include "platform/DataGrid.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QVBoxLayout>

namespace lv::production {

namespace {
// Stacks a caption over a new grid and adds both to the area. The buddy link makes the letter
// after & in the title a shortcut that moves focus to the grid.
ui::DataGrid* titledGrid(QWidget* owner, QBoxLayout* area, const QString& name, const QString& title, int stretch) {
    auto* box = new QVBoxLayout;
    auto* label = new QLabel(title, owner);
    auto* grid = new ui::DataGrid(owner);
    grid->setObjectName(name);
    label->setBuddy(grid);
    box->addWidget(label);
    box->addWidget(grid, 1);
    area->addLayout(box, stretch);
    return grid;
}
} // namespace

TfrmEditPerBB::TfrmEditPerBB(QWidget* parent)
    : VarGroupDialog(GroupKind::Choice, QStringLiteral("Переменные выбора"), parent) {
    setObjectName(QStringLiteral("frmEditPerBB"));
    TabParName = titledGrid(this, gridArea(), QStringLiteral("TabParName"), QStringLiteral("&Параметры"), 3);
    TabParName->setColumns(
        {{QStringLiteral("ID"), {}, 0, {}, true}, {QStringLiteral("name"), QStringLiteral("Параметр"), 30}});
    tabVS = titledGrid(this, gridArea(), QStringLiteral("tabVS"), QStringLiteral("&Значения выбора"), 3);
    tabVS->setColumns({{QStringLiteral("ID"), {}, 0, {}, true},
                       {QStringLiteral("id_Name"), {}, 0, {}, true},
                       {QStringLiteral("name"), QStringLiteral("Значения выбора"), 30}});
    tabPerZn = titledGrid(this, gridArea(), QStringLiteral("tabPerZn"), QStringLiteral("П&еременные"), 4);
    tabPerZn->setColumns({{QStringLiteral("ID"), {}, 0, {}, true},
                          {QStringLiteral("name"), QStringLiteral("Описание"), 15},
                          {QStringLiteral("bukva"), QStringLiteral("Обозн."), 4, {}, false, false, Qt::AlignCenter},
                          {QStringLiteral("znach"), QStringLiteral("Значение"), 10}});

    GridActions params;
    params.grid = TabParName;
    params.editableFields = {QStringLiteral("name")};
    params.keysAct = [this] { return !TabParName->isEmpty(); };
    params.store = [](const QVariant& key, const QString&, const QString& text) {
        choicevars::setParamName(key.toInt(), text);
    };
    GridActions options;
    options.grid = tabVS;
    options.editableFields = {QStringLiteral("name")};
    options.keysAct = [this] { return hasOptions(); };
    options.store = [](const QVariant& key, const QString&, const QString& text) {
        choicevars::setOptionName(key.toInt(), text);
    };
    GridActions vars;
    vars.grid = tabPerZn;
    vars.editableFields = {QStringLiteral("name"), QStringLiteral("bukva"), QStringLiteral("znach")};
    // Tied to the options rather than to this grid's own rows, because a value can be stored only
    // under an option.
    vars.keysAct = [this] { return hasOptions(); };
    // A value belongs to the option and parameter current when its edit began.
    vars.currentKey = [this] {
        // The order is variable, option, parameter; store unpacks the list by these positions, so
        // both must change together.
        return QVariantList{tabPerZn->currentId(), tabVS->currentId(), tabVS->currentValue(QStringLiteral("id_Name"))};
    };
    vars.store = [this](const QVariant& key, const QString& field, const QString& text) {
        const QVariantList k = key.toList();
        const int variable = k.value(0).toInt();
        // Name and letter belong to the variable itself and need only its id. A value also needs
        // an option, so with option id 0 nothing is written.
        if (field == QLatin1String("name"))
            choicevars::setVariableName(variable, text);
        else if (field == QLatin1String("bukva"))
            choicevars::setVariableLetter(variable, text);
        else if (k.value(1).toInt() > 0)
            choicevars::setValue(m_group.id(), k.value(2).toInt(), k.value(1).toInt(), variable, text);
    };
    // The same two handlers serve all three grids. Each GridActions is moved away here, so its
    // fields must be filled in before this loop.
    for (GridActions* a : {&params, &options, &vars}) {
        a->add = [this] { btnAddClick(); };
        a->remove = [this] { btnDelClick(); };
        addGrid(std::move(*a));
    }
    resize(940, 460);
}

void TfrmEditPerBB::loadGrids() {
    LoadParamBB();
    LoadVarSelect();
    LoadPeremZnach();
    // Attached after the first load: the options follow the parameter, the
    // variables the option.
    connect(TabParName->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { LoadVarSelect(); });
    connect(tabVS->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { LoadPeremZnach(); });
}

// Gives 0 when there are no parameters; btnAddClick then refuses to add options or variables.
int TfrmEditPerBB::currentParam() const {
    return TabParName->isEmpty() ? 0 : TabParName->currentId();
}

bool TfrmEditPerBB::hasOptions() const {
    return !tabVS->isEmpty();
}

void TfrmEditPerBB::LoadParamBB() {
    TabParName->open(choicevars::paramsSql(m_group.id()));
}

void TfrmEditPerBB::LoadVarSelect() {
    // Binds the current parameter, or 0 when there is none. The variables are reloaded straight
    // after, because the current option has just been replaced.
    tabVS->open(choicevars::optionsSql(m_group.id()), {{QStringLiteral(":pNameID"), currentParam()}});
    LoadPeremZnach();
}

void TfrmEditPerBB::LoadPeremZnach() {
    // The parameter is taken from the option's own row, so the pair always belongs together. With
    // no options both values are bound as 0 instead of being read from an empty grid.
    const bool any = !tabVS->isEmpty();
    tabPerZn->open(choicevars::variablesSql(m_group.id()),
                   {{QStringLiteral(":pNameID"), any ? tabVS->currentValue(QStringLiteral("id_Name")).toInt() : 0},
                    {QStringLiteral(":pIDVarSel"), any ? tabVS->currentId() : 0}});
}

// Reloads all three levels, since the current parameter may be a different one after the refresh.
void TfrmEditPerBB::RefReshTabParBB() {
    TabParName->refresh();
    LoadVarSelect();
}

void TfrmEditPerBB::RefReshVarSelBB() {
    tabVS->refresh();
    LoadPeremZnach();
}

void TfrmEditPerBB::RefReshPeremBB() {
    tabPerZn->refresh();
}

void TfrmEditPerBB::btnAddClick() {
    if (isReadOnly())
        return;
    // The active grid decides what is added. Options and variables also require a current
    // parameter to belong to.
    ui::DataGrid* grid = activeGrid();
    const int param = currentParam();
    if (grid == TabParName) {
        const auto name = askName(QStringLiteral("Новый параметр"), QStringLiteral("Наименование параметра:"),
                                  QStringLiteral("Параметр %1").arg(TabParName->rows()->rowCount() + 1));
        if (!name)
            return;
        const int id = choicevars::addParam(m_group.id(), *name);
        TabParName->refresh();
        TabParName->locateId(id);
        // Called outright because the row number may stay the same while the parameter in it
        // changes, in which case currentRowChanged cannot be relied on.
        LoadVarSelect();
    } else if (grid == tabVS && param > 0) {
        const auto name =
            askName(QStringLiteral("Новое значения выбора"), QStringLiteral("Наименование значения выбора:"),
                    QStringLiteral("Значение %1").arg(tabVS->rows()->rowCount() + 1));
        if (!name)
            return;
        const int id = choicevars::addOption(m_group.id(), param, *name);
        tabVS->refresh();
        tabVS->locateId(id);
        LoadPeremZnach();
    } else if (grid == tabPerZn && param > 0) {
        const auto name = askName(QStringLiteral("Новая переменная"), QStringLiteral("Наименование переменной:"),
                                  QStringLiteral("Переменная %1").arg(tabPerZn->rows()->rowCount() + 1));
        if (!name)
            return;
        // A variable is added to the parameter, not to the current option; only its values differ
        // from option to option.
        const int id = choicevars::addVariable(m_group.id(), param, *name);
        RefReshPeremBB();
        tabPerZn->locateId(id);
    } else {
        // Nothing was added, so the dialog is not marked as changed.
        return;
    }
    markChanged();
}

void TfrmEditPerBB::btnDelClick() {
    ui::DataGrid* grid = activeGrid();
    // With no active grid, or an empty one, there is no row to delete.
    if (isReadOnly() || !grid || grid->isEmpty())
        return;
    if (!AskDeleteYesNo(
            QStringLiteral("Удаление строки любой из таблиц может повлиять\rна сформированные ранее документы "
                           "ЗАКАЗа при их\rпересчете. Программно ссылки не контролируются!\rПРОДОЛЖИТЬ?")))
        return;
    // A database error shows the cascade message and leaves before the refresh and markChanged.
    // Other exceptions pass through.
    try {
        if (grid == TabParName)
            choicevars::removeParam(grid->currentId());
        else if (grid == tabVS)
            choicevars::removeOption(grid->currentId());
        else
            choicevars::removeVariable(grid->currentId(), tabVS->currentId());
    } catch (const db::DbError&) {
        ShowMessage(choicevars::cascadeErrorText());
        return;
    }
    // Starts from the parameters whichever grid lost a row, because deleting a parameter or an
    // option also changes what the grids below should show.
    RefReshTabParBB();
    markChanged();
}

} // namespace lv::production

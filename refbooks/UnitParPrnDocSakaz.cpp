/*
 * Builds the form for the order printout's settings, loads it from the application parameters and
 * writes it back in one transaction. Captions, expressions and rounding digits live in the edit
 * fields, while the choice variable's id is kept as a tag on a label that shows its name. The
 * constructor fills both, the selection button replaces both, and saving reads the id back from
 * the tag, so label text and tag have to change together. Nothing reaches the database before a
 * successful save.
 */
#include "refbooks/UnitParPrnDocSakaz.h"

#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/kinds/Kinds.h"
#include "core/params/ParApl.h"
#include "core/util/Format.h"
#include "core/util/Messages.h"
#include "platform/FieldSet.h"
#include "platform/FormParts.h"
#include "platform/ModalRun.h"
#include "refbooks/ParAlpLogic.h"
#include "refbooks/UnitSelSpr.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lv::refbooks {

namespace {
// Display text only: it stays on the label until a variable's name is found or picked, and is
// never stored.
const QString kNoVariable = QStringLiteral("Переменная не выбрана");

QLineEdit* edit(const QString& name, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}
} // namespace

TfrmParPrnDocSakaz::TfrmParPrnDocSakaz(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmParPrnDocSakaz"));
    setWindowTitle(QStringLiteral("Параметры печатной формы заказа"));
    auto* lay = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    // Object names and titles count from 1 while the arrays count from 0: i = 1 gives "Колонка 2"
    // and edtAF2, edtAF2_TXT and edtT2.
    for (int i = 0; i < 3; ++i) {
        auto* g = new QGroupBox(QStringLiteral("Колонка %1").arg(i + 1), this);
        auto* f = new QFormLayout(g);
        // Captions and expressions want the group's whole width.
        f->setRowWrapPolicy(QFormLayout::WrapAllRows);
        edtAF[i] = edit(QStringLiteral("edtAF%1").arg(i + 1), g);
        edtAF_TXT[i] = edit(QStringLiteral("edtAF%1_TXT").arg(i + 1), g);
        edtT[i] = edit(QStringLiteral("edtT%1").arg(i + 1), g);
        edtT[i]->setToolTip(QStringLiteral("Точность окрудления"));
        edtT[i]->setMaximumWidth(60);
        f->addRow(QStringLiteral("Наименование:"), edtAF[i]);
        f->addRow(QStringLiteral("Переменная/выражение:"), edtAF_TXT[i]);
        f->addRow(QStringLiteral("Точн."), edtT[i]);
        columns->addWidget(g);
    }
    lay->addLayout(columns);

    auto* choice = new QGroupBox(QStringLiteral("Колонка с переменной выбора"), this);
    auto* cf = new QFormLayout(choice);
    edtBF = edit(QStringLiteral("edtBF"), choice);
    cf->addRow(QStringLiteral("Наименование:"), edtBF);
    stPeremBB = new QLabel(kNoVariable, choice);
    stPeremBB->setObjectName(QStringLiteral("stPeremBB"));
    stPeremBB->setFrameShape(QFrame::StyledPanel);
    QPushButton* sel = ui::namedButton(QStringLiteral("btnSelPerem"), QStringLiteral("Выбрать переменную"), choice);
    // Buttons in a QDialog are auto-default, so without this Enter in a text field could open the
    // variable list.
    sel->setAutoDefault(false);
    auto* selRow = new QHBoxLayout;
    selRow->addWidget(stPeremBB, 1);
    selRow->addWidget(sel);
    cf->addRow(QStringLiteral("Переменная выбора:"), selRow);
    lay->addWidget(choice);

    auto* extra = new QGroupBox(QStringLiteral("Колонка дополнительной суммы"), this);
    auto* ef = new QFormLayout(extra);
    edtSF = edit(QStringLiteral("edtSF"), extra);
    edtSF_TXT = edit(QStringLiteral("edtSF_TXT"), extra);
    edtSF_TXT->setToolTip(QStringLiteral("Список через запятую, если более одного"));
    ef->addRow(QStringLiteral("Наименование:"), edtSF);
    ef->addRow(QStringLiteral("Список кодов номенклатуры:"), edtSF_TXT);
    lay->addWidget(extra);
    lay->addStretch();
    auto [save, cancel] = ui::addSaveCancel(lay, this);
    cancel->setText(QStringLiteral("Закрыть"));
    connect(save, &QPushButton::clicked, this, &TfrmParPrnDocSakaz::btnSaveClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(sel, &QPushButton::clicked, this, &TfrmParPrnDocSakaz::btnSelPeremClick);

    ui::orderTabsByLayout(this);
    // Every field shows its parameter ("0" when there is none).
    for (int i = 0; i < 3; ++i) {
        // Adding i to the first column's parameter relies on the three numbers of each group being
        // consecutive; renumbering them would mix up the columns here and in btnSaveClick.
        edtAF[i]->setText(GetParApl(par::F2Col1Caption + i).toString());
        edtAF_TXT[i]->setText(GetParApl(par::F2Col1Expr + i).toString());
        // Going through a number turns an empty or non-numeric value into "0", so this field is
        // never blank when the window opens.
        edtT[i]->setText(QString::number(GetParApl(par::F2Col1Round + i).toLongLong()));
    }
    edtBF->setText(GetParApl(par::F2ChoiceCaption).toString());
    edtSF->setText(GetParApl(par::F2ExtraSumCaption).toString());
    edtSF_TXT->setText(GetParApl(par::MaterialCostCodes).toString());
    const int variable = GetParApl(par::F2ChoiceParam).toInt();
    // The tag is set before the name is looked up and does not depend on it: if no name comes
    // back, the label keeps kNoVariable, but saving still writes the same id.
    ui::setTag(stPeremBB, variable);
    const QVariant name = db::scalar(QStringLiteral("SELECT name FROM tPRMNameBB WHERE ID=%1").arg(variable));
    if (name.isValid())
        stPeremBB->setText(name.toString());
    resize(760, 380);
}

int TfrmParPrnDocSakaz::chosenVariable() const {
    return ui::tagOf(stPeremBB);
}

void TfrmParPrnDocSakaz::btnSelPeremClick() {
    TfrmSelSpr dlg(this);
    // The kind has to be set before the dialog runs: it fills the list, and btnSelectClick there
    // accepts nothing for an unknown kind.
    dlg.SetKindSpr(listkind::ChoiceVars);
    // Cancelling leaves the earlier variable in place, both tag and label.
    if (ui::execDialog(dlg) != QDialog::Accepted)
        return;
    ui::setTag(stPeremBB, dlg.ChosenID());
    stPeremBB->setText(dlg.ChosenText());
}

void TfrmParPrnDocSakaz::btnSaveClick() {
    int digits[3] = {0, 0, 0};
    // All three fields are parsed into digits before the transaction starts. The first bad one
    // stops the save: 20 in the second column gives the message for "Колонка 2", puts the cursor
    // in that field and leaves the parameters as they were.
    for (int i = 0; i < 3; ++i)
        if (!paralp::wholeIn(edtT[i]->text(), -15, 15, &digits[i])) {
            ShowMessage(paralp::numberMessage(QStringLiteral("Колонка %1: Точн.").arg(i + 1)));
            edtT[i]->setFocus();
            return;
        }
    // A DbError from any write or from the commit skips accept(), so the window stays open with
    // everything the user typed and the save can be tried again.
    try {
        db::Transaction tr;
        for (int i = 0; i < 3; ++i)
            SetParApl(par::F2Col1Caption + i, edtAF[i]->text());
        SetParApl(par::F2ChoiceCaption, edtBF->text());
        SetParApl(par::F2ExtraSumCaption, edtSF->text());
        for (int i = 0; i < 3; ++i)
            SetParApl(par::F2Col1Round + i, digits[i]);
        for (int i = 0; i < 3; ++i)
            SetParApl(par::F2Col1Expr + i, edtAF_TXT[i]->text());
        // Writes the id from the label's tag, 0 included, not the name on screen.
        SetParApl(par::F2ChoiceParam, chosenVariable());
        SetParApl(par::MaterialCostCodes, edtSF_TXT->text());
        tr.commit();
    } catch (const db::DbError& e) {
        ShowError(e.text());
        return;
    }
    // Reached only after the commit, so an Accepted result means the parameters were stored.
    accept();
}

} // namespace lv::refbooks

/*
 * Asks for a description, a type and a name of one new query parameter and closes as accepted only
 * when the name is filled in and not yet taken. The constructor builds the fields and keeps the
 * taken names; the button's handler checks against them, and the getters read the widgets
 * directly.
 */
#include "reports/UnitParFreeQuery.h"

#include "core/util/Messages.h"
#include "reports/FreeQuery.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace lv::reports {

TfrmEditParamFQ::TfrmEditParamFQ(const QStringList& taken, QWidget* parent) : QDialog(parent), m_taken(taken) {
    setObjectName(QStringLiteral("frmEditParamFQ"));
    setWindowTitle(QStringLiteral("Новый параметр запроса"));
    edtNamePAR = new QLineEdit(this);
    edtNamePAR->setObjectName(QStringLiteral("edtNamePAR"));
    edtNamePAR->setMaxLength(fq::kParamKomentWidth);
    cbParamType = new QComboBox(this);
    cbParamType->setObjectName(QStringLiteral("cbParamType"));
    cbParamType->addItems(fq::paramTypeNames());
    PeremName = new QLineEdit(this);
    PeremName->setObjectName(QStringLiteral("PeremName"));
    // Length is capped by setMaxLength, characters by the validator: _a1 can be typed, 1a cannot.
    PeremName->setMaxLength(fq::kParamNameWidth);
    // A name the statement can carry after its colon.
    PeremName->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral(R"([^\W\d]\w*)")), this));
    btnOK = new QPushButton(QStringLiteral("Готово"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Наименование:"), edtNamePAR);
    form->addRow(QStringLiteral("Тип:"), cbParamType);
    form->addRow(QStringLiteral("Обозначение:"), PeremName);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addWidget(btnOK, 0, Qt::AlignRight);
    setMinimumWidth(360);

    connect(btnOK, &QPushButton::clicked, this, &TfrmEditParamFQ::btnOKClick);
}

QString TfrmEditParamFQ::description() const {
    return edtNamePAR->text();
}

int TfrmEditParamFQ::type() const {
    // The type is a position in fq::paramTypeNames(), so the order of that list carries meaning.
    return cbParamType->currentIndex();
}

QString TfrmEditParamFQ::name() const {
    return PeremName->text();
}

void TfrmEditParamFQ::btnOKClick() {
    // The validator can't enforce this: an empty field counts as unfinished input, and the button
    // stays clickable.
    if (PeremName->text().isEmpty()) {
        ShowMessage(QStringLiteral("Укажите обозначение параметра!"));
        PeremName->setFocus();
        return;
    }
    // Case is ignored: with "sum" taken, "Sum" is refused too, and the dialog stays open for
    // another try.
    if (m_taken.contains(PeremName->text(), Qt::CaseInsensitive)) {
        ShowMessage(QStringLiteral("Параметр с таким обозначением уже есть!"));
        PeremName->setFocus();
        return;
    }
    accept();
}

} // namespace lv::reports

#include "production/UnitParamCalcSeb.h"

#include "core/db/DbError.h"
#include "core/kinds/Kinds.h"
#include "core/production/ProdCalc.h"
#include "core/services/Prices.h"
#include "core/util/Messages.h"
#include "platform/FormParts.h"
#include "platform/ModalRun.h"
#include "production/CostCard.h"
#include "production/UnitParamProd.h"
#include "refbooks/UnitSelSpr.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace lv::production {

TfrmParamCalcSebest::TfrmParamCalcSebest(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmParamCalcSebest"));
    setWindowTitle(QStringLiteral("Параметры расчета себестоимости"));
    auto* lay = new QVBoxLayout(this);

    auto* typeRow = new QHBoxLayout;
    auto* typeCaption = new QLabel(QStringLiteral("Тип цен материалов:"), this);
    stTypeCena = new QLabel(this);
    stTypeCena->setObjectName(QStringLiteral("stTypeCena"));
    stTypeCena->setToolTip(QStringLiteral("Тип цен комплектующих при расчете цены изделия"));
    stTypeCena->setFrameShape(QFrame::StyledPanel);
    stTypeCena->setMinimumWidth(200);
    btnSelTC =
        ui::toolButton(QStringLiteral("btnSelTC"), QStringLiteral("Выбрать тип цен"), QStyle::SP_FileDialogStart, this);
    typeRow->addWidget(typeCaption);
    typeRow->addWidget(stTypeCena, 1);
    typeRow->addWidget(btnSelTC);
    lay->addLayout(typeRow);

    btnProperty = ui::namedButton(QStringLiteral("btnProperty"), QStringLiteral("Параметры изделия"), this);
    btnProperty->setToolTip(QStringLiteral("Дополнительные параметры изделия"));
    lay->addWidget(btnProperty);

    auto* note = new QLabel(QStringLiteral("Расчет  себестоимости производится с уче-\n"
                                           "том указанного типа цены материалов.\n"
                                           " Параметры изделия используются для \n"
                                           "управления  параметрическим  расчетом\n"
                                           "состава изделия при наличии переменных."),
                            this);
    note->setObjectName(QStringLiteral("stNote"));
    note->setFrameShape(QFrame::StyledPanel);
    lay->addWidget(note);

    auto* bottom = new QHBoxLayout;
    btnPrint = ui::namedButton(QStringLiteral("btnPrint"), QStringLiteral("Печать"), this);
    btnPrint->setToolTip(QStringLiteral("Калькуляционная карточка"));
    btnPrint->setEnabled(false);
    btnSelect = ui::namedButton(QStringLiteral("btnSelect"), QStringLiteral("Выполнить расчет"), this);
    btnSelect->setDefault(true);
    bottom->addWidget(btnPrint);
    bottom->addStretch(1);
    bottom->addWidget(btnSelect);
    lay->addLayout(bottom);

    connect(btnSelTC, &QToolButton::clicked, this, &TfrmParamCalcSebest::btnSelTCClick);
    connect(btnProperty, &QPushButton::clicked, this, &TfrmParamCalcSebest::btnPropertyClick);
    connect(btnSelect, &QPushButton::clicked, this, &TfrmParamCalcSebest::btnSelectClick);
    connect(btnPrint, &QPushButton::clicked, this, &TfrmParamCalcSebest::btnPrintClick);
}

TfrmParamCalcSebest::~TfrmParamCalcSebest() {
    try {
        DeleteTempOrder();
    } catch (...) {
        // Left for the next exclusive start, which removes every costing order.
    }
}

void TfrmParamCalcSebest::setProduct(int goodsId, const QString& name) {
    m_product = goodsId;
    m_productName = name;
}

void TfrmParamCalcSebest::setPriceType(int id, const QString& name) {
    ui::setTag(stTypeCena, id);
    stTypeCena->setText(name);
}

int TfrmParamCalcSebest::priceType() const {
    return ui::tagOf(stTypeCena);
}

void TfrmParamCalcSebest::CreateTempOrder() {
    try {
        m_order = createCostOrder(m_product, priceType());
    } catch (const db::DbError&) {
        m_order = {};
    }
    if (m_order.line <= 0) {
        ShowMessage(QStringLiteral("Ошибка при создании временного параметра!"));
        // Nothing to cost: the window can only be left without a cost.
        for (QWidget* w : {static_cast<QWidget*>(btnSelTC), static_cast<QWidget*>(btnProperty),
                           static_cast<QWidget*>(btnSelect), static_cast<QWidget*>(btnPrint)})
            w->setEnabled(false);
    }
}

double TfrmParamCalcSebest::GetCalcPrice() const {
    return m_order.line > 0 ? GetProductPrice(m_order.line) : 0;
}

void TfrmParamCalcSebest::DeleteTempOrder() {
    if (m_order.order <= 0)
        return;
    removeCostOrder(m_order.order);
    m_order = {};
}

void TfrmParamCalcSebest::done(int result) {
    // Closed without a cost: the costing order goes at once.
    if (result != QDialog::Accepted) {
        try {
            DeleteTempOrder();
        } catch (...) {
            // The destructor tries again; an exclusive start at the latest.
        }
    }
    QDialog::done(result);
}

namespace {

// Whether a run of the calculation costed the line: a database error, a
// cancel or a line not found leave no price to take.
bool costed(const CalcOutcome& out) {
    return out.ok() && out.missing == 0 && out.calculated > 0;
}

} // namespace

void TfrmParamCalcSebest::calculate() {
    if (costed(runProductionCalc({m_order.line})))
        calculated();
    else
        needCalculation();
}

void TfrmParamCalcSebest::calculated() {
    m_calcNeeded = false;
    btnPrint->setEnabled(true);
    // The next press ends the window with the cost.
    btnSelect->setText(QStringLiteral("Завершить"));
}

void TfrmParamCalcSebest::needCalculation() {
    // A run that failed was rolled back whole: the line's price is no cost of
    // what is chosen now, so the window cannot end with it.
    m_calcNeeded = true;
    btnPrint->setEnabled(false);
    btnSelect->setText(QStringLiteral("Выполнить расчет"));
}

void TfrmParamCalcSebest::btnSelTCClick() {
    if (m_order.line <= 0)
        return;
    refbooks::TfrmSelSpr dlg(this);
    dlg.SetKindSpr(listkind::TypeCena);
    if (ui::execDialog(dlg) != QDialog::Accepted)
        return;
    setPriceType(dlg.ChosenID(), dlg.ChosenText());
    setCostLinePriceType(m_order.line, dlg.ChosenID());
    needCalculation();
}

void TfrmParamCalcSebest::btnPropertyClick() {
    if (m_order.line <= 0)
        return;
    TfrmParamProd dlg(this);
    // The parameters dialog calculates the line on its materials page; a run
    // of it that failed leaves the line calculated for other values.
    bool failed = false;
    dlg.setCalculate([&failed](int line) { failed = !costed(runProductionCalc({line})) || failed; });
    dlg.setNameWriter([](int line, const QString& name) {
        setCostLineName(line, name);
        return QString();
    });
    dlg.LoadLine(m_order.line);
    ui::execDialog(dlg);
    // The price type of the parameters is the one costed, changed or not.
    setPriceType(dlg.priceType(), dlg.priceTypeName());
    if (dlg.isChanged())
        calculate();
    else if (failed)
        needCalculation();
}

void TfrmParamCalcSebest::btnSelectClick() {
    if (m_order.line <= 0)
        return;
    if (m_calcNeeded) {
        calculate();
        return;
    }
    accept();
}

void TfrmParamCalcSebest::btnPrintClick() {
    if (m_order.line <= 0)
        return;
    if (auto rep = costCardReport(m_order.line, m_product, m_productName, priceType()))
        rep->execute(this);
}

} // namespace lv::production

/*
 * Runs the write-off window, which handles goods and quantities without prices in the grid. Lines
 * can be copied from a transfer: the user picks one, the WriteOffRecord copies it, and the grid
 * and caption are refreshed. Prices come in only at printing, when the act is built for the price
 * type chosen at that moment.
 */
#include "documents/UnitDocSpisTMC.h"

#include "core/app/AplConf.h"
#include "core/kinds/Kinds.h"
#include "core/util/Messages.h"
#include "documents/DocParts.h"
#include "documents/FastSearch.h"
#include "documents/LineGrids.h"
#include "documents/OutgoingForms.h"
#include "platform/SplitButton.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace lv::documents {

namespace {

// Transfers of this many days before now are offered to fill from.
constexpr int kTransferDays = 60;

} // namespace

TfrmDocSpisTMC::TfrmDocSpisTMC(QWidget* parent) : TfrmDocWindow(std::make_unique<WriteOffRecord>(), parent) {
    setObjectName(QStringLiteral("frmDocSpisTMC"));
    // Goods and quantities only: no quick search by code or scanner here.
    for (QToolButton* b : {fastSearch()->codeButton(), fastSearch()->articleButton(), fastSearch()->barcodeButton()})
        b->hide();

    m_btnLoadTablDoc = new ui::SplitButton(QStringLiteral("Заполнить"), this);
    m_btnLoadTablDoc->setObjectName(QStringLiteral("btnLoadTablDoc"));
    m_btnLoadTablDoc->setHintPrefix(QStringLiteral("Заполнить документ на основании: "));
    m_btnLoadTablDoc->addItem(QStringLiteral("Перемещение ТМЦ"), [this] { N_ImpTovarClick(); });
    m_btnLoadTablDoc->itemAction(0)->setObjectName(QStringLiteral("N_ImpTovar"));
    // The last chosen item is kept in a global, so windows opened later start with it. The item
    // has to be added before its index is set, and the handler is connected afterwards, so
    // restoring the choice does not count as a new one.
    m_btnLoadTablDoc->setIndex(gModeButLoadTabDocSpis);
    connect(m_btnLoadTablDoc, &ui::SplitButton::indexChanged, this, [](int i) { gModeButLoadTabDocSpis = i; });
    bottomTools()->insertWidget(0, m_btnLoadTablDoc);

    addPrintForm(QStringLiteral("Акт списания"), [this] { btnPrintClick(); });
    printButton()->setObjectName(QStringLiteral("btnPrint"));
}

// ---------------------------------------------------------------------------
// Lines

QString TfrmDocSpisTMC::gridSql() const {
    return linesGridSql(record(), kQuantityLineFields);
}

GridColumns TfrmDocSpisTMC::gridColumns() const {
    GridColumns c = linesGridKeys(record());
    addQuantityColumns(c);
    return c;
}

bool TfrmDocSpisTMC::editableField(const QString& field) const {
    return field == QLatin1String("kolvo");
}

void TfrmDocSpisTMC::setKindReadOnly(bool readOnly) {
    // A document shown only is never filled.
    m_btnLoadTablDoc->setEnabled(!readOnly);
}

// The read-only check is repeated here although setKindReadOnly disables the button, because this
// method is public and can be called without it.
void TfrmDocSpisTMC::N_ImpTovarClick() {
    if (record().isReadOnly())
        return;
    // The 60 days are counted back from the present moment, not from the document's date: on 31
    // December the list reaches back to 1 November, even for a document dated in summer.
    const auto transfer = pickFromList(listkind::Transfers, this, QDateTime::currentDateTime(), kTransferDays);
    if (!transfer)
        return;
    // An empty document is filled without a question. With lines present, No keeps them and the
    // transfer's lines are added.
    const bool replace = record().lineCount() > 0 && AskYesNo(QStringLiteral("Очистить таблицу документа?"));
    spis().fillFromTransfer(transfer->ID, replace);
    refreshTab();
    updateCaption();
}

// ---------------------------------------------------------------------------
// Printing

void TfrmDocSpisTMC::btnPrintClick() {
    // The act is built inside the callback because its values depend on the price type, which is
    // known only when printAtPriceType passes it in.
    printAtPriceType([this](const TElementRef& chosen) { return writeOffAct(record(), chosen); });
}

} // namespace lv::documents

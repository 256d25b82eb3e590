/*
 * Adds the direction of the money to the common money document window. The combo box is filled
 * from the record in showHeader and written back in readHeader, each time after the base class has
 * done its part.
 */
#include "documents/UnitDocVipBank.h"

#include "core/kinds/Kinds.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

namespace lv::documents {

TfrmDocVipBank::TfrmDocVipBank(QWidget* parent) : TfrmMoneyDocWindow(kind::VipBank, parent) {
    setObjectName(QStringLiteral("frmDocVipBank"));
    QWidget* pan = headerGrid()->parentWidget();
    auto* direction = new QHBoxLayout;
    auto* caption = new QLabel(QStringLiteral("Движение денежных средств:"), pan);
    m_cbTypeDoc = new QComboBox(pan);
    m_cbTypeDoc->setObjectName(QStringLiteral("cbTypeDoc"));
    // The position in the list is the stored value: 0 is ПРИХОД and 1 is РАСХОД. Reordering the
    // items would reverse the meaning of saved documents.
    m_cbTypeDoc->addItems({QStringLiteral("ПРИХОД"), QStringLiteral("РАСХОД")});
    caption->setBuddy(m_cbTypeDoc);
    direction->addSpacing(24);
    direction->addWidget(caption);
    direction->addWidget(m_cbTypeDoc);
    direction->addStretch();
    fieldGrid()->addLayout(direction, 0, 3);
    watch(m_cbTypeDoc);
}

void TfrmDocVipBank::showHeader() {
    TfrmMoneyDocWindow::showHeader();
    m_cbTypeDoc->setCurrentIndex(money().direction());
}

QString TfrmDocVipBank::readHeader() {
    // A refusal by the common fields ends the reading before the direction reaches the record.
    if (QString refusal = TfrmMoneyDocWindow::readHeader(); !refusal.isEmpty())
        return refusal;
    money().setDirection(m_cbTypeDoc->currentIndex());
    return {};
}

} // namespace lv::documents

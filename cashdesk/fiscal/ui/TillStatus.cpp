#include "cashdesk/fiscal/ui/TillStatus.h"

#include "cashdesk/fiscal/FiscalDesk.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

namespace lv::fiscal {

QString fiscalOffText(const FiscalDesk& desk) {
    if (desk.disabledReason().isEmpty())
        return {};
    return QStringLiteral("ФР отключен: ") + desk.disabledReason();
}

void attachFiscalStatus(FiscalDesk& desk, QLabel* shiftPanel, QWidget* panKassa) {
    QPointer<QLabel> panel(shiftPanel);
    QPointer<QWidget> box(panKassa);
    desk.onShiftState = [panel](const QString& text) {
        if (panel)
            panel->setText(text);
    };
    desk.onConnection = [box](bool connected) {
        if (!box)
            return;
        box->setAutoFillBackground(true);
        QPalette p = box->palette();
        p.setColor(QPalette::Window, connected ? QColor(0x33, 0xcc, 0x33) : QColor(0xee, 0x33, 0x33));
        box->setPalette(p);
    };
    if (panel && !fiscalOffText(desk).isEmpty())
        panel->setText(fiscalOffText(desk));
}

} // namespace lv::fiscal

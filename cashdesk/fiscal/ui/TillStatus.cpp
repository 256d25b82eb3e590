/*
 * Turns the desk's state into one status line and repaints the till's widgets when the desk
 * reports a change. The text is computed afresh from the desk each time, so the callbacks only
 * trigger it.
 */
#include "cashdesk/fiscal/ui/TillStatus.h"

#include "cashdesk/fiscal/FiscalDesk.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

namespace lv::fiscal {

QString fiscalStateText(FiscalDesk& desk) {
    if (!desk.settings().autoKassa)
        return {};
    // Asked before ready(), so a disabled register shows its reason and not just "not connected".
    if (!desk.disabledReason().isEmpty())
        return QStringLiteral("ФР отключен: ") + desk.disabledReason();
    if (!desk.ready())
        return QStringLiteral("ФР не подключен");
    QString text = QStringLiteral("ФР подключен, s/n=") + desk.identification();
    if (const QString shift = desk.shiftStateText(); !shift.isEmpty())
        text += QStringLiteral("   ") + shift;
    return text;
}

void attachFiscalStatus(FiscalDesk& desk, QLabel* statePanel, QWidget* panKassa) {
    // QPointer becomes null when its widget is destroyed, so a later callback skips it.
    QPointer<QLabel> panel(statePanel);
    QPointer<QWidget> box(panKassa);
    FiscalDesk* d = &desk;
    const auto show = [panel, d] {
        if (panel)
            panel->setText(fiscalStateText(*d));
    };
    desk.onShiftState = [show](const QString&) { show(); };
    desk.onConnection = [box, show](bool connected) {
        show();
        if (!box)
            return;
        box->setAutoFillBackground(true);
        QPalette p = box->palette();
        p.setColor(QPalette::Window, connected ? QColor(0x33, 0xcc, 0x33) : QColor(0xee, 0x33, 0x33));
        box->setPalette(p);
    };
    // Fills the panel at once; the box keeps its colour until the first onConnection.
    show();
}

} // namespace lv::fiscal

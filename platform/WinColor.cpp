/*
 * Converts between stored integer colours and QColor, resolving scheme indexes through the
 * application's palette at the moment of the call.
 */
#include "platform/WinColor.h"

#include <QGuiApplication>
#include <QPalette>

namespace lv::ui {

namespace {

QPalette::ColorRole schemeRole(int index) {
    switch (index) {
    case 5: // window background
        return QPalette::Base;
    case 13: // selection
        return QPalette::Highlight;
    case 14:
        return QPalette::HighlightedText;
    case 15: // button face
        return QPalette::Button;
    case 18:
        return QPalette::ButtonText;
    case 23: // hint text
        return QPalette::ToolTipText;
    case 24:
        return QPalette::ToolTipBase;
    default: // 8, the window text, and anything unknown
        return QPalette::WindowText;
    }
}

} // namespace

QColor colorFromWin(int value) {
    // Unsigned, so that the shift brings in zeros: 0xFF000005 is negative as an int, yet gives
    // high 0xFF and index 5, the Base role.
    const auto u = static_cast<quint32>(value);
    const quint32 high = u >> 24;
    if (high == 0)
        return QColor(int(u & 0xFF), int((u >> 8) & 0xFF), int((u >> 16) & 0xFF));
    const QPalette palette = QGuiApplication::palette();
    if (high == 0xFF)
        return palette.color(schemeRole(int(u & 0xFF)));
    return palette.color(QPalette::WindowText);
}

int colorToWin(const QColor& color) {
    const QColor c = color.toRgb();
    // Alpha is dropped. Red 255, green 128, blue 0 gives 0x000080FF, which colorFromWin() reads
    // back as the same colour.
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

} // namespace lv::ui

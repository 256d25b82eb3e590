#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>

class QFontDialog;
class QPushButton;

namespace lv::shell {

// "Шрифт": a font with its colour, as a reminder's text carries them.
class TFontsDial : public QDialog {
    Q_OBJECT
public:
    explicit TFontsDial(QWidget* parent = nullptr);

    void setChosen(const QFont& font, const QColor& color);
    QFont chosenFont() const { return m_font; }
    QColor chosenColor() const { return m_color; }

    // Asks for the colour (the colour dialog).
    void btnColorClick();

private:
    void showColor();

    QFontDialog* m_fonts;
    QPushButton* m_btnColor;
    QFont m_font;
    QColor m_color = Qt::black;
};

} // namespace lv::shell

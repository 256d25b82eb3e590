#include "shell/FontsDial.h"

#include "platform/FormParts.h"
#include "platform/ModalRun.h"

#include <QColorDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace lv::shell {

namespace {

// The face's own name of the font's style. The chooser looks a font's style
// up by a name it translates ("Жирный" under the Russian translation) among
// names it does not ("Bold"), and falls back to the first style when they
// differ; a font that names its style is looked up by that name.
QFont withStyleName(QFont font) {
    if (!font.styleName().isEmpty())
        return font;
    QStringList wanted;
    if (font.bold() && font.italic())
        wanted = {QStringLiteral("Bold Italic"), QStringLiteral("Bold Oblique")};
    else if (font.bold())
        wanted = {QStringLiteral("Bold")};
    else if (font.italic())
        wanted = {QStringLiteral("Italic"), QStringLiteral("Oblique")};
    else
        wanted = {QStringLiteral("Regular"), QStringLiteral("Book"), QStringLiteral("Normal"), QStringLiteral("Roman"),
                  QStringLiteral("Medium")};
    const QStringList styles = QFontDatabase::styles(font.family());
    for (const QString& w : wanted)
        if (styles.contains(w, Qt::CaseInsensitive)) {
            font.setStyleName(w);
            break;
        }
    return font;
}

} // namespace

TFontsDial::TFontsDial(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FontsDIAL"));
    setWindowTitle(QStringLiteral("Шрифт"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // The font chooser as a part of this dialog, its own buttons left out.
    m_fonts = new QFontDialog(this);
    m_fonts->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    m_fonts->setWindowFlags(Qt::Widget);
    m_fonts->setSizeGripEnabled(false);

    m_btnColor = ui::namedButton(QStringLiteral("btnColor"), QStringLiteral("Цвет..."), this);
    QPushButton* ok = ui::namedButton(QStringLiteral("btnOk"), QStringLiteral("ОК"), this);
    QPushButton* cancel = ui::namedButton(QStringLiteral("btnCancel"), QStringLiteral("Отменить"), this);
    ok->setDefault(true);

    auto* root = new QVBoxLayout(this);
    root->addWidget(m_fonts, 1);
    auto* row = new QHBoxLayout;
    row->addWidget(m_btnColor);
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    root->addLayout(row);

    connect(m_fonts, &QFontDialog::currentFontChanged, this, [this](const QFont& f) { m_font = f; });
    connect(m_btnColor, &QPushButton::clicked, this, &TFontsDial::btnColorClick);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    showColor();
}

void TFontsDial::setChosen(const QFont& font, const QColor& color) {
    m_fonts->setCurrentFont(withStyleName(font));
    // Kept as given: the chooser offers only the faces and styles it finds.
    m_font = font;
    m_color = color;
    showColor();
}

void TFontsDial::btnColorClick() {
    QColorDialog dlg(m_color, this);
    dlg.setOption(QColorDialog::DontUseNativeDialog);
    if (ui::execDialog(dlg) != QDialog::Accepted)
        return;
    m_color = dlg.currentColor();
    showColor();
}

void TFontsDial::showColor() {
    QPixmap swatch(16, 16);
    swatch.fill(m_color);
    m_btnColor->setIcon(QIcon(swatch));
}

} // namespace lv::shell

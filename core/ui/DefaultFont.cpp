/*
 * Overlays the configured family and size on the form's own font; a blank name or a size not above
 * 0 keeps that part.
 */
#include "core/ui/DefaultFont.h"

#include "core/app/AplConf.h"

#include <QWidget>

namespace lv::ui {

void ApplyDefaultFont(QWidget* form) {
    if (!form)
        return;
    QFont f = form->font();
    if (!DefFontName.trimmed().isEmpty())
        f.setFamily(DefFontName.trimmed());
    if (DefFontSize > 0)
        f.setPointSize(DefFontSize);
    form->setFont(f);
}

} // namespace lv::ui

/*
 * Checks that the configured font name and size reach a window and its child label, and that blank
 * settings leave a window's font as it was.
 */
#include "core/ui/DefaultFont.h"
#include "core/app/AplConf.h"
#include "core/app/Globals.h"

#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

using namespace lv;

TEST(DefaultFont, WindowsTakeTheConfiguredFontDownToTheirControls) {
    resetGlobals();
    DefFontName = QStringLiteral("DejaVu Serif");
    DefFontSize = 11;
    QWidget w;
    auto* label = new QLabel(QStringLiteral("Наименование"), &w);
    ui::ApplyDefaultFont(&w);
    EXPECT_EQ(w.font().family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(w.font().pointSize(), 11);
    EXPECT_EQ(label->font().pointSize(), 11);

    // A setting without a name or size leaves that part as it was.
    DefFontName.clear();
    DefFontSize = 0;
    QWidget other;
    // Taken after the settings are blanked, so any difference found below comes from
    // ApplyDefaultFont() itself.
    const QFont before = other.font();
    ui::ApplyDefaultFont(&other);
    EXPECT_EQ(other.font(), before);
    resetGlobals();
}

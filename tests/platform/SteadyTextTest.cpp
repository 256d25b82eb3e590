#include "platform/SteadyText.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace lv;

namespace {

// The greatest difference of one colour channel between two pictures of the
// same size, in a band `band` pixels wide along their edges (what a line
// edit's frame covers; the text and its cursor inside are the edit's own);
// -1 when the sizes differ.
int largestDifference(const QImage& a, const QImage& b, int band) {
    if (a.size() != b.size())
        return -1;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    int most = 0;
    for (int r = 0; r < x.height(); ++r)
        for (int c = 0; c < x.width(); ++c) {
            if (r >= band && r < x.height() - band && c >= band && c < x.width() - band)
                continue;
            const QRgb p = x.pixel(c, r), q = y.pixel(c, r);
            most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                             std::abs(qBlue(p) - qBlue(q))});
        }
    return most;
}

} // namespace

// A label in its place: its text shows whole (or cut at the edge of a free
// place), the place is one line high before any text, and a new text that
// fits moves nothing in the window; a total that needs more room gets it.
TEST(SteadyText, ALabelsNewTextMovesNothingUnlessItNeedsMoreRoom) {
    QWidget w;
    auto* lay = new QVBoxLayout(&w);
    auto* found = new QLabel;
    lay->addWidget(ui::labelPlace(found, ui::LabelWidth::Free, &w));
    auto* below = new QLineEdit(&w);
    lay->addWidget(below);
    auto* row = new QHBoxLayout;
    auto* total = new QLabel;
    total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addStretch();
    auto* before = new QLabel(QStringLiteral("ИТОГО:"), &w);
    row->addWidget(before);
    row->addWidget(ui::labelPlace(total, ui::LabelWidth::Grows, &w));
    lay->addLayout(row);
    w.resize(400, 200);
    w.show();
    QApplication::processEvents();
    EXPECT_GE(found->height(), found->fontMetrics().height());
    const QRect belowAt = below->geometry();
    const QSize windowSize = w.size();

    struct Step {
        const char* found;
        const char* total;
    } steps[] = {{"Ост.: 5,00 --> Молоко", "45,00"},
                 {"Товар не найден...", "9,00"},
                 {"Ост.: 1 000,00 --> Очень длинное наименование товара, которое не помещается в окне целиком "
                  "никак и ни при каком размере",
                  "1 234 567,00"},
                 {"", ""}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.found);
        found->setText(QString::fromUtf8(s.found));
        total->setText(QString::fromUtf8(s.total));
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_EQ(below->geometry(), belowAt);
        EXPECT_EQ(w.size(), windowSize);
        EXPECT_EQ(found->width(), found->parentWidget()->width());
        EXPECT_GE(total->width(), total->sizeHint().width()) << "the whole total shows";
        EXPECT_LE(before->geometry().right(), total->parentWidget()->geometry().left());
    }
}

// The search line's frame, drawn once and kept, looks as the style draws it,
// with and without the focus, enabled or not, and a new state is not drawn
// from the picture of another.
TEST(SteadyText, AKeptFrameLooksAsTheStyleDrawsIt) {
    QWidget w;
    auto* lay = new QVBoxLayout(&w);
    auto* kept = new QLineEdit(QStringLiteral("4600000000011"), &w);
    auto* plain = new QLineEdit(QStringLiteral("4600000000011"), &w);
    ui::keepFrameDrawn(kept);
    auto* elsewhere = new QLineEdit(&w);
    lay->addWidget(kept);
    lay->addWidget(plain);
    lay->addWidget(elsewhere);
    w.show();
    w.activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(kept->size(), plain->size());
    for (const bool enabled : {true, false})
        for (const bool focus : {false, true}) {
            SCOPED_TRACE(testing::Message() << "enabled " << enabled << ", focus " << focus);
            kept->setEnabled(enabled);
            plain->setEnabled(enabled);
            for (int twice = 0; twice < 2; ++twice) {
                // The second time from the kept picture.
                const auto look = [&](QLineEdit* e) {
                    if (focus)
                        e->setFocus();
                    else
                        elsewhere->setFocus();
                    QApplication::processEvents();
                    e->selectAll();
                    QApplication::processEvents();
                    return e->grab().toImage();
                };
                const QImage a = look(kept);
                const QImage b = look(plain);
                EXPECT_LE(largestDifference(a, b, 4), 2);
                EXPECT_GE(largestDifference(a, b, 4), 0);
            }
        }
}

// A code line shows a selected code of digits to the pixels a line edit
// with the same kept frame shows it (the text in the selection's colours, the
// cursor at its end while it has the focus), and shows any other text, or
// a code not selected whole, as the edit does.
TEST(SteadyText, ACodeLineLooksAsTheEditPaintsIt) {
    const int flash = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0); // the cursor shown steadily: pictures to compare
    QWidget w;
    auto* lay = new QVBoxLayout(&w);
    auto* code = new ui::CodeLine(&w);
    auto* edit = new QLineEdit(&w);
    ui::keepFrameDrawn(edit);
    auto* elsewhere = new QLineEdit(&w);
    for (QLineEdit* e : {static_cast<QLineEdit*>(code), edit}) {
        e->setFont(QFont(e->font().family(), 14));
        lay->addWidget(e);
    }
    lay->addWidget(elsewhere);
    w.resize(360, 150);
    w.show();
    w.activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(code->size(), edit->size());
    const struct {
        const char* what;
        QString text;
        int from, length; // the selection
    } shown[] = {
        {"a code selected", QStringLiteral("4600000000011"), 0, 13},
        {"a short one", QStringLiteral("7"), 0, 1},
        {"a code in part", QStringLiteral("4600000000011"), 2, 5},
        {"a code not selected", QStringLiteral("4600000000028"), 0, 0},
        {"a name", QStringLiteral("Гвозди 100"), 0, 10},
        {"a code wider than the line", QString(40, QLatin1Char('8')), 0, 40},
        {"a code again, after it", QStringLiteral("2000381160018"), 0, 13},
    };
    for (const auto& s : shown)
        for (const bool enabled : {true, false})
            for (const bool focus : {true, false}) {
                SCOPED_TRACE(testing::Message() << s.what << ", enabled " << enabled << ", focus " << focus);
                const auto look = [&](QLineEdit* e) {
                    e->setEnabled(enabled);
                    e->setText(s.text);
                    (focus ? static_cast<QWidget*>(e) : elsewhere)->setFocus();
                    QApplication::processEvents();
                    e->setSelection(s.from, s.length);
                    QApplication::processEvents();
                    return e->grab().toImage();
                };
                const QImage a = look(code);
                const QImage b = look(edit);
                EXPECT_TRUE(a == b);
            }
    QApplication::setCursorFlashTime(flash);
}

#include "platform/GridDelegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QTextBoundaryFinder>
#include <QtMath>

namespace lv::ui {

namespace {

// Texts kept per font before the store starts anew: many screens of a grid.
constexpr qsizetype kKeptTexts = 4096;
// Fonts kept (a grid has one or two; a few grids may share a delegate).
constexpr size_t kKeptFonts = 8;

QStyle* styleOf(const QStyleOptionViewItem& opt) {
    return opt.widget ? opt.widget->style() : QApplication::style();
}

// Where the style puts a cell's text: the cell less the focus frame's margin
// at either side.
QRect textRectOf(const QStyleOptionViewItem& opt) {
    const int margin = styleOf(opt)->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, opt.widget) + 1;
    return opt.rect.adjusted(margin, 0, -margin, 0);
}

QPalette::ColorGroup colorGroupOf(const QStyleOptionViewItem& opt) {
    if (!(opt.state & QStyle::State_Enabled))
        return QPalette::Disabled;
    return opt.state & QStyle::State_Active ? QPalette::Normal : QPalette::Inactive;
}

} // namespace

bool GridDelegate::drawsItself(const QStyleOptionViewItem& opt) const {
    using F = QStyleOptionViewItem;
    if (opt.features & (F::HasCheckIndicator | F::HasDecoration))
        return false;
    if (opt.state & QStyle::State_Editing)
        return false;
    if (opt.widget && opt.widget->testAttribute(Qt::WA_StyleSheet))
        return false;
    return !opt.text.contains(QLatin1Char('\n')) && !opt.text.contains(QChar::LineSeparator);
}

GridDelegate::FontTexts& GridDelegate::textsOf(const QFont& font) const {
    for (FontTexts& f : m_fonts)
        if (f.font == font)
            return f;
    if (m_fonts.size() >= kKeptFonts)
        m_fonts.clear();
    const QFontMetricsF metrics(font);
    m_fonts.push_back({font, metrics.ascent() + metrics.descent(), {}});
    return m_fonts.back();
}

const QStaticText* GridDelegate::laidOut(FontTexts& f, const QStyleOptionViewItem& opt, int width,
                                         qreal* shownWidth) const {
    const QString& text = opt.text;
    const auto layout = [&f](const QString& t) {
        QStaticText s;
        s.setTextFormat(Qt::PlainText);
        s.setText(t);
        s.prepare(QTransform(), f.font);
        return s;
    };
    auto it = f.texts.find(text);
    if (it == f.texts.end()) {
        if (f.texts.size() >= kKeptTexts)
            f.texts.clear();
        Laid l;
        l.whole = layout(text);
        l.width = l.whole.size().width();
        it = f.texts.insert(text, l);
    }
    Laid& l = *it;
    if (l.width <= width) {
        *shownWidth = l.width;
        return &l.whole;
    }
    // Too wide: cut short at its end as the style cuts a line (a text with
    // no place to break it is one line when words wrap too). A text that
    // wraps is cut at the line that shows, and one not cut at all is
    // clipped by the cell: the style draws those.
    if (l.oneWord < 0) {
        QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
        lines.toNextBoundary();
        l.oneWord = lines.toNextBoundary() < 0;
    }
    if (opt.textElideMode == Qt::ElideNone || (!l.oneWord && (opt.features & QStyleOptionViewItem::WrapText)))
        return nullptr;
    if (l.cutFor != width) {
        l.cut = layout(QFontMetrics(f.font).elidedText(text, opt.textElideMode, width));
        l.cutWidth = l.cut.size().width();
        l.cutFor = width;
    }
    *shownWidth = l.cutWidth;
    return &l.cut;
}

QString GridDelegate::shownText(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    qreal width = 0;
    const QStaticText* t = laidOut(textsOf(opt.font), opt, textRectOf(opt).width(), &width);
    return t ? t->text() : opt.text;
}

void GridDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    if (!drawsItself(opt)) {
        QStyledItemDelegate::paint(p, option, index);
        return;
    }
    const QRect textRect = textRectOf(opt);
    const QStaticText* text = nullptr;
    qreal width = 0;
    FontTexts* texts = nullptr;
    if (!opt.text.isEmpty()) {
        texts = &textsOf(opt.font);
        text = laidOut(*texts, opt, textRect.width(), &width);
        if (!text) {
            QStyledItemDelegate::paint(p, option, index);
            return;
        }
    }
    QStyle* style = styleOf(opt);
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, p, opt.widget);
    const QPalette::ColorGroup cg = colorGroupOf(opt);
    if (text) {
        const QPen pen = p->pen();
        const QFont font = p->font();
        p->setPen(
            opt.palette.color(cg, opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        // The layout is kept for the painter's font: a painter of another
        // font would lay it out again.
        if (!(font == opt.font))
            p->setFont(opt.font);
        const Qt::Alignment align = QStyle::visualAlignment(opt.direction, opt.displayAlignment);
        qreal x = textRect.x();
        if (align & Qt::AlignRight)
            x += textRect.width() - width;
        else if (align & Qt::AlignHCenter)
            x += (textRect.width() - width) / 2;
        const QRect line = QStyle::alignedRect(opt.direction, opt.displayAlignment & Qt::AlignVertical_Mask,
                                               QSize(textRect.width(), qCeil(texts->lineHeight)), textRect);
        p->drawStaticText(QPointF(x, line.top()), *text);
        p->setPen(pen);
        if (!(font == opt.font))
            p->setFont(font);
    }
    if (opt.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(opt);
        focus.rect = style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &opt, opt.widget);
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        focus.backgroundColor =
            opt.palette.color(cg == QPalette::Disabled ? cg : QPalette::Normal,
                              opt.state & QStyle::State_Selected ? QPalette::Highlight : QPalette::Window);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, p, opt.widget);
    }
}

void FramedCells::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    GridDelegate::paint(p, option, index);
    const QColor color = m_frame ? m_frame(index) : QColor();
    if (!color.isValid())
        return;
    p->save();
    p->setPen(QPen(color, 1));
    p->drawRect(option.rect.adjusted(0, 0, -1, -1));
    p->restore();
}

} // namespace lv::ui

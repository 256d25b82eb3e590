#include "platform/SteadyText.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <vector>

namespace lv::ui {

namespace {

class LabelPlace : public QWidget {
public:
    LabelPlace(QLabel* label, LabelWidth width, QWidget* parent) : QWidget(parent), m_label(label), m_width(width) {
        label->setParent(this);
        // Drawn over its own background, the window behind it is not
        // painted again with every new text.
        label->setAutoFillBackground(true);
        setSizePolicy(width == LabelWidth::Free ? QSizePolicy::Ignored : QSizePolicy::Preferred, QSizePolicy::Fixed);
        fit();
    }
    QSize sizeHint() const override { return m_hint; }
    QSize minimumSizeHint() const override { return m_width == LabelWidth::Free ? QSize(0, m_hint.height()) : m_hint; }

protected:
    bool event(QEvent* e) override {
        // The label asks for a layout at every new text (it has no layout
        // of its own to ask): the window is laid out only when the place
        // must grow.
        if (e->type() == QEvent::LayoutRequest) {
            fit();
            return true;
        }
        return QWidget::event(e);
    }
    void resizeEvent(QResizeEvent*) override { m_label->setGeometry(rect()); }

private:
    void fit() {
        // A free place asks nothing of the text but several lines; one that
        // grows, its width.
        const bool lines = m_label->text().contains(QLatin1Char('\n'));
        if (!lines && !m_hint.isEmpty() && m_width == LabelWidth::Free)
            return;
        const QFontMetrics fm(m_label->font());
        if (!lines && m_width == LabelWidth::Grows && fitsAsItIs(fm))
            return;
        const int frame = 2 * m_label->frameWidth() + m_label->contentsMargins().top() +
                          m_label->contentsMargins().bottom() + 2 * m_label->margin();
        QSize want(0, std::max(m_hint.height(), fm.height() + frame));
        if (m_width == LabelWidth::Grows || lines) {
            const QSize text = m_label->sizeHint();
            // Grown, with room for a few more letters: the next totals,
            // a little longer, fit without a layout pass.
            if (m_width == LabelWidth::Grows && text.width() > m_hint.width())
                want.setWidth(text.width() + fm.horizontalAdvance(QStringLiteral("00")) + m_label->text().size());
            else
                want.setWidth(m_hint.width());
            want.setHeight(std::max(want.height(), text.height()));
        }
        if (want != m_hint) {
            m_hint = want;
            updateGeometry();
            // Laid out at once, before the text is painted cut short.
            if (QLayout* l = window()->layout())
                l->activate();
        }
    }

    // The text fits the place for sure: its letters' widths (with a pixel
    // each to spare for kerning) within the label's room. Asking the label
    // its size lays the text out, at every new total.
    bool fitsAsItIs(const QFontMetrics& fm) const {
        const QString text = m_label->text();
        const Qt::TextFormat format = m_label->textFormat();
        if (m_hint.isEmpty() || format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text)) ||
            text.contains(QLatin1Char('&')))
            return false;
        const int indent = m_label->indent() >= 0      ? m_label->indent()
                           : m_label->frameWidth() > 0 ? fm.horizontalAdvance(QLatin1Char('x')) / 2
                                                       : 0;
        int width = 0;
        for (const QChar c : text)
            width += fm.horizontalAdvance(c) + 1;
        return width <= m_label->contentsRect().width() - 2 * m_label->margin() - 2 * indent;
    }

    QLabel* m_label;
    LabelWidth m_width;
    QSize m_hint;
};

// The edit's panel drawn by the style once per size, state and palette, into
// a picture kept by the style (a few: an edit or two in a few states).
class KeptFrameStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    void drawPrimitive(PrimitiveElement pe, const QStyleOption* opt, QPainter* p, const QWidget* w) const override {
        if (pe != PE_PanelLineEdit || !opt || opt->rect.isEmpty()) {
            QProxyStyle::drawPrimitive(pe, opt, p, w);
            return;
        }
        const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(opt);
        Kept key;
        key.size = opt->rect.size();
        key.state = opt->state & (State_Enabled | State_HasFocus | State_Active | State_ReadOnly | State_MouseOver |
                                  State_Sunken | State_Raised);
        key.palette = opt->palette.cacheKey();
        key.direction = opt->direction;
        key.lineWidth = frame ? frame->lineWidth : -1;
        key.dpr = p->device() ? p->device()->devicePixelRatio() : 1.0;
        auto it = std::find_if(m_kept.begin(), m_kept.end(), [&key](const Kept& k) { return k.sameAs(key); });
        if (it == m_kept.end()) {
            if (m_kept.size() >= kKept)
                m_kept.erase(m_kept.begin());
            key.picture = QPixmap(key.size * key.dpr);
            key.picture.setDevicePixelRatio(key.dpr);
            // On the window's colour, so that the edit paints every pixel it
            // covers and the window is not painted under it first.
            key.picture.fill(opt->palette.color(QPalette::Window));
            QPainter pp(&key.picture);
            if (frame) {
                QStyleOptionFrame at = *frame;
                at.rect.moveTo(0, 0);
                QProxyStyle::drawPrimitive(pe, &at, &pp, w);
            } else {
                QStyleOption at = *opt;
                at.rect.moveTo(0, 0);
                QProxyStyle::drawPrimitive(pe, &at, &pp, w);
            }
            pp.end();
            m_kept.push_back(std::move(key));
            it = m_kept.end() - 1;
        }
        p->drawPixmap(opt->rect.topLeft(), it->picture);
    }

private:
    struct Kept {
        QSize size;
        QStyle::State state;
        qint64 palette = 0;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        int lineWidth = 0;
        qreal dpr = 1;
        QPixmap picture;
        bool sameAs(const Kept& k) const {
            return size == k.size && state == k.state && palette == k.palette && direction == k.direction &&
                   lineWidth == k.lineWidth && dpr == k.dpr;
        }
    };
    static constexpr size_t kKept = 16;
    mutable std::vector<Kept> m_kept;
};

} // namespace

QWidget* labelPlace(QLabel* label, LabelWidth width, QWidget* parent) {
    return new LabelPlace(label, width, parent);
}

void keepFrameDrawn(QLineEdit* edit) {
    // One style for every such edit, over the application's own.
    static QPointer<KeptFrameStyle> style;
    if (!style) {
        style = new KeptFrameStyle(QApplication::style()->name());
        style->setParent(qApp);
    }
    edit->setStyle(style);
    edit->setAttribute(Qt::WA_OpaquePaintEvent);
}

// ---------------------------------------------------------------------------
// CodeLine

namespace {

// Between the edit's contents and its text, at either side.
constexpr int kTextMargin = 2;

bool isCode(const QString& text) {
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

CodeLine::CodeLine(QWidget* parent) : QLineEdit(parent) {
    keepFrameDrawn(this);
}

void CodeLine::paintEvent(QPaintEvent* e) {
    if (paintSelectedCode(e))
        return;
    QLineEdit::paintEvent(e);
    const QString shown = text();
    const int line = width() - 2 * kTextMargin;
    m_mayBeScrolled = shown.size() * fontMetrics().maxWidth() >= line &&
                      qRound(QFontMetricsF(font()).horizontalAdvance(shown)) + 1 >= line;
}

bool CodeLine::paintSelectedCode(const QPaintEvent* e) {
    const QString code = text();
    // The line as a scan leaves it: in the focus, the code selected whole.
    if (m_mayBeScrolled || !hasFocus() || !QRegion(rect()).subtracted(e->region()).isEmpty() || !isCode(code) ||
        selectionStart() != 0 || selectionLength() != code.size() || echoMode() != Normal || !inputMask().isEmpty() ||
        testAttribute(Qt::WA_StyleSheet) || isClearButtonEnabled() || !actions().isEmpty() ||
        layoutDirection() != Qt::LeftToRight ||
        (QStyle::visualAlignment(layoutDirection(), alignment()) & ~Qt::AlignAbsolute) !=
            (Qt::AlignLeft | Qt::AlignVCenter))
        return false;
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    const QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this).marginsRemoved(textMargins());
    // The code laid out as the edit lays out its text, shaped once for its
    // width, its drawing and its cursor.
    QTextLayout layout(code, font());
    layout.setCacheEnabled(true);
    QTextOption option = layout.textOption();
    option.setTextDirection(Qt::LeftToRight);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(option);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    // A code wider than the line is scrolled by the edit.
    if (qRound(line.naturalTextWidth()) + 1 > r.width() - 2 * kTextMargin)
        return false;
    // Centred by the font's height, which digits do not exceed.
    const QFontMetrics fm = fontMetrics();
    const QPointF topLeft(r.x() + kTextMargin,
                          r.y() + (r.height() - fm.height() + 1) / 2 - (qRound(line.ascent()) - fm.ascent()));

    QPainter p(this);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &p, this);
    p.setClipRect(r);
    const QPalette& pal = palette();
    const QRectF selected = QRectF(topLeft + line.position(), QSizeF(line.naturalTextWidth(), line.height()));
    p.fillRect(selected.intersected(QRectF(r)).toAlignedRect(), pal.brush(QPalette::Highlight));
    p.setPen(pal.color(QPalette::HighlightedText));
    layout.draw(&p, topLeft);
    // The cursor at the code's end, where the edit shows it in the focus with
    // its text selected; a blink repaints the cursor alone, through the edit.
    if (!isReadOnly() && style()->styleHint(QStyle::SH_BlinkCursorWhenTextSelected, &panel, this)) {
        p.setPen(pal.color(QPalette::Text));
        layout.drawCursor(&p, topLeft, cursorPosition(),
                          style()->pixelMetric(QStyle::PM_TextCursorWidth, &panel, this));
    }
    return true;
}

} // namespace lv::ui

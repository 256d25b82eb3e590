#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QStyledItemDelegate>

#include <functional>
#include <vector>

namespace lv::ui {

// How every list grid draws its cells. The style lays a cell's text out and
// shapes it each time the cell is painted; a till's grid is painted after
// every scan, so here the text is drawn from a layout kept per text (and, for
// a text too wide for its cell, per width, with the text cut short as the
// style cuts it). The cell's background, the colours of its row, the
// selection and the focus frame are still the style's. A cell with a
// picture, a check box, text of several lines or too wide for a grid that
// wraps words, an editor open over it, or a grid under a style sheet is drawn
// by the style whole.
class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The text a cell shows in the width it is given when it draws it
    // itself: the whole of it, or the part that fits with the ellipsis.
    QString shownText(const QStyleOptionViewItem& option, const QModelIndex& index) const;

private:
    struct Laid {
        QStaticText whole;
        qreal width = 0;
        int oneWord = -1; // no place to break it into lines (1), or places (0); -1: not asked yet
        int cutFor = -1;  // the text width `cut` was made for
        QStaticText cut;
        qreal cutWidth = 0;
    };
    struct FontTexts {
        QFont font;
        qreal lineHeight = 0;
        QHash<QString, Laid> texts;
    };
    // The item as the style sees it; false when the style draws it whole.
    bool drawsItself(const QStyleOptionViewItem& opt) const;
    FontTexts& textsOf(const QFont& font) const;
    // The layout of the text as shown in `width`, and its width; null when
    // it is too wide and not to be cut short.
    const QStaticText* laidOut(FontTexts& f, const QStyleOptionViewItem& opt, int width, qreal* shownWidth) const;

    mutable std::vector<FontTexts> m_fonts;
};

// A grid's cells drawn as every list grid draws them, some with a frame of
// a colour: the cells that mark rows of another kind (a made item among
// goods, a material added by hand). `frame` gives a cell's colour, an
// invalid one for no frame.
class FramedCells : public GridDelegate {
    Q_OBJECT
public:
    using Frame = std::function<QColor(const QModelIndex& index)>;
    FramedCells(Frame frame, QObject* parent) : GridDelegate(parent), m_frame(std::move(frame)) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    Frame m_frame;
};

} // namespace lv::ui

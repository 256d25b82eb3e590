#include "platform/WindowFit.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace lv::ui {

namespace {

// Icon, three buttons and the frame of a title bar, whatever draws it.
constexpr int kTitleAllowance = 130;

// Window managers draw titles bold and often larger than the windows' text.
QFont titleFont() {
    QFont f = QApplication::font("QMdiSubWindowTitleBar");
    f.setBold(true);
    if (f.pointSizeF() > 0)
        f.setPointSizeF(f.pointSizeF() * 1.25);
    return f;
}

QRect availableArea(const QWidget* w) {
    QScreen* s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect();
}

// Fits each window once, when it is first shown: later the user's own
// moves and sizes stand.
class ScreenFitter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show && o->isWidgetType()) {
            auto* w = static_cast<QWidget*>(o);
            const Qt::WindowType type = w->windowType();
            if (w->isWindow() && (type == Qt::Window || type == Qt::Dialog) && !w->property(kFitted).toBool()) {
                w->setProperty(kFitted, true);
                fitToScreen(w);
            }
        }
        return QObject::eventFilter(o, e);
    }

private:
    static constexpr const char* kFitted = "lvFittedToScreen";
};

// Grows an MDI child when a row appears in it (a field shown for one choice
// of the window), so that no row is squeezed under its height; the user's
// own larger size stays.
class SubWindowGrower : public QObject {
public:
    explicit SubWindowGrower(QMdiSubWindow* sub) : QObject(sub), m_sub(sub) {}

    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::LayoutRequest && o == m_sub->widget() && m_sub->isVisible() && !m_sub->isMaximized() &&
            !m_sub->isMinimized()) {
            auto* w = static_cast<QWidget*>(o);
            const QSize need = w->minimumSizeHint();
            const int dw = std::max(0, need.width() - w->width());
            const int dh = std::max(0, need.height() - w->height());
            if (dw > 0 || dh > 0) {
                QRect r(m_sub->pos(), m_sub->size() + QSize(dw, dh));
                if (QMdiArea* mdi = m_sub->mdiArea())
                    r = fitInto(r, QRect(QPoint(0, 0), mdi->viewport()->size()));
                m_sub->setGeometry(r);
            }
        }
        return QObject::eventFilter(o, e);
    }

private:
    QMdiSubWindow* m_sub;
};

} // namespace

QString shownCaption(const QWidget* window) {
    QString title = window->windowTitle();
    // The title bar of a top-level window ends with the program's name, as
    // the windowing system adds it; an MDI child's does not.
    const QString program = QGuiApplication::applicationDisplayName();
    if (window->isWindow() && !program.isEmpty() && !title.isEmpty() && !title.endsWith(program))
        title += QStringLiteral(" \u2014 ") + program;
    return title;
}

int captionWidth(const QWidget* window) {
    if (window->windowTitle().isEmpty())
        return 0;
    return QFontMetrics(titleFont()).horizontalAdvance(shownCaption(window)) + kTitleAllowance;
}

QRect fitInto(const QRect& frame, const QRect& area) {
    if (!area.isValid())
        return frame;
    QRect r = frame;
    r.setWidth(std::min(r.width(), area.width()));
    r.setHeight(std::min(r.height(), area.height()));
    r.moveLeft(std::clamp(r.left(), area.left(), area.right() - r.width() + 1));
    r.moveTop(std::clamp(r.top(), area.top(), area.bottom() - r.height() + 1));
    return r;
}

void fitToScreen(QWidget* w) {
    const QRect area = availableArea(w);
    if (!area.isValid())
        return;
    const int caption = std::min(captionWidth(w), area.width());
    if (w->width() < caption) {
        // Also a dialog of a fixed size: its layout keeps the new minimum.
        if (w->maximumWidth() < caption)
            w->setMaximumWidth(caption);
        w->setMinimumWidth(caption);
        w->resize(caption, w->height());
    }
    // The frame (title bar and borders) counts: that is what must be seen.
    const QRect frame = w->frameGeometry();
    const QMargins extra(w->geometry().left() - frame.left(), w->geometry().top() - frame.top(),
                         frame.right() - w->geometry().right(), frame.bottom() - w->geometry().bottom());
    const QRect fitted = fitInto(frame, area);
    if (fitted == frame)
        return;
    const QRect inner = fitted.marginsRemoved(extra);
    w->setGeometry(inner);
}

void fitSubWindow(QMdiSubWindow* sub) {
    QMdiArea* mdi = sub->mdiArea();
    if (!mdi)
        return;
    const QRect area(QPoint(0, 0), mdi->viewport()->size());
    QSize size = sub->size().expandedTo(sub->sizeHint());
    size.setWidth(std::max(size.width(), captionWidth(sub->widget() ? sub->widget() : sub)));
    const QRect fitted = fitInto(QRect(sub->pos(), size), area);
    sub->setGeometry(fitted);
    if (QWidget* w = sub->widget(); w && !sub->property("lvGrows").toBool()) {
        sub->setProperty("lvGrows", true);
        w->installEventFilter(new SubWindowGrower(sub));
    }
}

void fitEveryWindowToScreen(QApplication& app) {
    app.installEventFilter(new ScreenFitter(&app));
}

} // namespace lv::ui

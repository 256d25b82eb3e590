/*
 * Builds the small controls that windows share and adds behaviour to existing ones through event
 * filters, signal connections and tab-order passes. The builders give each widget an objectName,
 * by which it can be found later. Each filter is a child of the widget it watches, or of the
 * application, so it lives as long as that object and nobody deletes it by hand. The two tab-order
 * functions first collect the stops in a list and then link each neighbouring pair. The Enter test
 * is shared by the application-wide button filter and the search box filter.
 */
#include "platform/FormParts.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVariant>

#include <algorithm>
#include <vector>

namespace lv::ui {

// An unset property converts to 0, so a null object, an untagged one and one tagged 0 all read the
// same.
int tagOf(const QObject* o) {
    return o ? o->property("Tag").toInt() : 0;
}

// Setting 0 on an untagged object does not create the property, since it already reads as 0.
void setTag(QObject* o, int tag) {
    // Unchanged, nothing is sent (a till sets its tags at every scan).
    if (o && tagOf(o) != tag)
        o->setProperty("Tag", tag);
}

QLineEdit* addLabeledEdit(QFormLayout* form, const QString& name, const QString& caption) {
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    auto* label = new QLabel(caption);
    label->setObjectName(name + QStringLiteral("Label"));
    // The buddy lets a mnemonic in the caption (a letter after &) move the focus to the edit.
    label->setBuddy(edit);
    form->addRow(label, edit);
    return edit;
}

QPushButton* namedButton(const QString& name, const QString& caption, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

QCheckBox* namedCheckBox(const QString& name, const QString& caption, QWidget* parent) {
    auto* b = new QCheckBox(caption, parent);
    b->setObjectName(name);
    return b;
}

std::pair<QPushButton*, QPushButton*> addSaveCancel(QBoxLayout* layout, QWidget* owner) {
    auto* row = new QHBoxLayout;
    // The stretch takes the spare width and so pushes both buttons to the right edge.
    row->addStretch();
    QPushButton* save = namedButton(QStringLiteral("btnSave"), QStringLiteral("Сохранить"), owner);
    QPushButton* cancel = namedButton(QStringLiteral("btnCancel"), QStringLiteral("Отменить"), owner);
    save->setDefault(true);
    row->addWidget(save);
    row->addWidget(cancel);
    layout->addLayout(row);
    return {save, cancel};
}

QToolButton* toolButton(const QString& name, const QString& hint, QStyle::StandardPixmap icon, QWidget* parent,
                        bool withText) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setIcon(QApplication::style()->standardIcon(icon));
    if (withText) {
        b->setText(hint);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    b->setAutoRaise(true);
    return b;
}

// `button` is written through without a check, so the caller must pass a real address.
QWidget* addSelectPanel(QBoxLayout* layout, QWidget* owner, QPushButton** button) {
    auto* panel = new QWidget(owner);
    panel->setObjectName(QStringLiteral("PanelSelect"));
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    *button = namedButton(QStringLiteral("btnSelect"), QStringLiteral("Выбрать"), panel);
    row->addWidget(*button);
    layout->addWidget(panel);
    // Hidden explicitly, the panel stays hidden when its owner is shown, and the layout gives it
    // no room until someone shows it.
    panel->hide();
    return panel;
}

// Only Ctrl and Alt rule a press out. The keypad's Enter carries KeypadModifier, so asking for no
// modifiers at all would lose it.
bool isEnterPress(const QEvent* e) {
    if (e->type() != QEvent::KeyPress)
        return false;
    const auto* k = static_cast<const QKeyEvent*>(e);
    return (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
           !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

namespace {
class EnterPressesButtons : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override {
        // An application filter sees the events of every object, and an ignored key press travels
        // on to the parents. Comparing with the focus widget lets only the button that has the
        // focus react.
        if (isEnterPress(e) && o == QApplication::focusWidget()) {
            auto* b = qobject_cast<QAbstractButton*>(o);
            // Check boxes and radio buttons are abstract buttons too; without this test Enter
            // would change their state.
            if (b && !qobject_cast<QCheckBox*>(b) && !qobject_cast<QRadioButton*>(b) && b->isEnabled()) {
                // Returning true after the click ends the key press here, so a dialog does not
                // press its default button as well.
                b->click();
                return true;
            }
        }
        return QObject::eventFilter(o, e);
    }
};
} // namespace

void pressFocusedButtonsWithEnter(QApplication& app) {
    // Makes a second call do nothing. The pointer clears itself when the application deletes the
    // filter.
    static QPointer<QObject> filter;
    if (filter)
        return;
    filter = new EnterPressesButtons(&app);
    app.installEventFilter(filter);
}

namespace {
// Remembers a click into a row until the next double-click or until the
// view loses the focus.
class RowClickWatch : public QObject {
public:
    RowClickWatch(QAbstractItemView* view, std::function<void()> action) : QObject(view), m_action(std::move(action)) {
        view->installEventFilter(this);
        connect(view, &QAbstractItemView::pressed, this, [this] { m_clicked = true; });
        connect(view, &QAbstractItemView::doubleClicked, this, [this] {
            // The flag is used up before the action runs, so a double-click that arrives while the
            // action is still busy needs a press of its own.
            const bool counts = m_clicked;
            m_clicked = false;
            if (counts)
                m_action();
        });
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::FocusOut)
            m_clicked = false;
        return QObject::eventFilter(o, e);
    }

private:
    std::function<void()> m_action;
    bool m_clicked = false;
};
} // namespace

// The view owns the watch as its parent, so the pointer need not be kept.
void onRowDoubleClick(QAbstractItemView* view, std::function<void()> action) {
    new RowClickWatch(view, std::move(action));
}

namespace {
// Belongs to the box and holds the list weakly: once the list is gone, hidden or disabled, the
// keys stay with the box.
class SearchLeadsToList : public QObject {
public:
    SearchLeadsToList(QLineEdit* box, QAbstractItemView* list) : QObject(box), m_list(list) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::KeyPress || !m_list || !m_list->isVisible() || !m_list->isEnabled())
            return QObject::eventFilter(o, e);
        auto* k = static_cast<QKeyEvent*>(e);
        // KeypadModifier must pass for the keypad's Enter. Combinations with Ctrl or Alt remain
        // the edit's own.
        if (k->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier))
            return QObject::eventFilter(o, e);
        // The press is consumed, so the edit does not emit returnPressed for it.
        if (isEnterPress(e)) {
            m_list->setFocus(Qt::OtherFocusReason);
            return true;
        }
        switch (k->key()) {
        case Qt::Key_Down:
        case Qt::Key_Up:
        case Qt::Key_PageDown:
        case Qt::Key_PageUp: {
            // With no current row yet the first step lands on the first row
            // (the list makes it current as it takes the focus), not the second.
            const bool hadRow = m_list->currentIndex().isValid();
            m_list->setFocus(Qt::OtherFocusReason);
            if (!hadRow)
                return true;
            // The list gets an event of its own, after the focus has moved: with row 3 current,
            // Down in the box ends on row 4 with the list focused.
            QKeyEvent copy(k->type(), k->key(), k->modifiers(), k->text());
            QApplication::sendEvent(m_list, &copy);
            return true;
        }
        default:
            return QObject::eventFilter(o, e);
        }
    }

private:
    QPointer<QAbstractItemView> m_list;
};
} // namespace

void leadSearchToList(QLineEdit* box, QAbstractItemView* list) {
    if (box && list)
        box->installEventFilter(new SearchLeadsToList(box, list));
}

namespace {
// Declared ahead because the two overloads call each other.
void collectTabStops(QLayout* layout, QList<QWidget*>& out);

void collectTabStops(QWidget* w, QList<QWidget*>& out) {
    // Tested before the focus policy, because a tab widget is both a stop and a container:
    // returning at the policy test would leave out the controls on its pages.
    if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
        out << tabs;
        for (int i = 0; i < tabs->count(); ++i)
            if (QWidget* page = tabs->widget(i); page && page->layout())
                collectTabStops(page->layout(), out);
        return;
    }
    // A control that takes the focus itself; a container its children.
    if (w->focusPolicy() & Qt::TabFocus) {
        out << w;
        return;
    }
    if (w->layout())
        collectTabStops(w->layout(), out);
}

// Stops come out in the order the layout holds its items. Spacers are neither widget nor layout
// and fall through.
void collectTabStops(QLayout* layout, QList<QWidget*>& out) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* w = item->widget())
            collectTabStops(w, out);
        else if (QLayout* l = item->layout())
            collectTabStops(l, out);
    }
}
} // namespace

void orderTabsByLayout(QWidget* window) {
    if (!window || !window->layout())
        return;
    QList<QWidget*> stops;
    collectTabStops(window->layout(), stops);
    // Linked from front to back, since each call puts the second widget right after the first: A,
    // B, C gives A-B, then B-C.
    for (int i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops.at(i - 1), stops.at(i));
}

namespace {
// A control reached through another that takes the keyboard itself (the
// edit of a date or a combo, an editor over a grid): not a stop of its own.
bool insideAStop(const QWidget* w, const QWidget* window) {
    // The walk ends below `window`, so a window that takes the focus itself does not disqualify
    // its controls.
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (p->focusPolicy() & Qt::TabFocus)
            return true;
    return false;
}
} // namespace

void orderTabsByPosition(QWidget* window) {
    struct Stop {
        QWidget* w;
        QRect r;
    };
    std::vector<Stop> stops;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // isVisibleTo also works before the window is shown. The window() test drops controls of
        // separate top-level windows that are merely children of this one.
        if (!(w->focusPolicy() & Qt::TabFocus) || w->focusProxy() || !w->isVisibleTo(window) ||
            w->window() != window->window() || insideAStop(w, window))
            continue;
        // Positions are relative to each control's parent, so they are mapped to the window before
        // being compared.
        stops.push_back({w, QRect(w->mapTo(window, QPoint(0, 0)), w->size())});
    }
    if (stops.size() < 2)
        return;
    std::stable_sort(stops.begin(), stops.end(),
                     [](const Stop& a, const Stop& b) { return a.r.center().y() < b.r.center().y(); });
    // Rows: whatever stands beside the first control of a row, its middle
    // within that control's height, belongs to the row.
    std::vector<Stop> ordered;
    ordered.reserve(stops.size());
    for (size_t i = 0; i < stops.size();) {
        size_t end = i + 1;
        // Measured against the row's first control, not the previous one, so a row cannot creep
        // downwards. With heights of 24 and tops at 10, 12 and 50, the middles are 21, 23 and 61;
        // the first bottom is 33, so the first two form a row and the third starts the next.
        while (end < stops.size() && stops[end].r.center().y() <= stops[i].r.bottom())
            ++end;
        std::stable_sort(stops.begin() + std::ptrdiff_t(i), stops.begin() + std::ptrdiff_t(end),
                         [](const Stop& a, const Stop& b) { return a.r.left() < b.r.left(); });
        ordered.insert(ordered.end(), stops.begin() + std::ptrdiff_t(i), stops.begin() + std::ptrdiff_t(end));
        i = end;
    }
    for (size_t i = 1; i < ordered.size(); ++i)
        QWidget::setTabOrder(ordered[i - 1].w, ordered[i].w);
}

void growColumnToRows(QTableView* view, int column, int mostChars) {
    const int most = mostChars * view->fontMetrics().averageCharWidth();
    // The cast is for access: QTableView makes this method protected, while the base has it
    // public, and the virtual call still reaches the table's version. With 7-pixel characters and
    // `mostChars` 40 the cap is 280: a hint of 350 widens a column of 200 to 280 and leaves one of
    // 300 alone.
    const int wanted = std::min(static_cast<QAbstractItemView*>(view)->sizeHintForColumn(column), most);
    if (wanted > view->columnWidth(column))
        view->setColumnWidth(column, wanted);
}

void closeMdiWindow(QWidget* w) {
    // The sub-window closes the widget inside it first and stays open if that refuses.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
        sub->close();
    else
        w->close();
}

void redWhenLonger(QLineEdit* edit, int maxLength, std::function<void(bool tooLong)> changed) {
    // Every update starts from this copy, which is how the red goes away again. A palette set on
    // the edit later is lost at the next change of text.
    const QPalette normal = edit->palette();
    auto update = [edit, maxLength, normal, changed = std::move(changed)] {
        // The limit itself is allowed: with `maxLength` 5, five characters stay normal and six
        // turn red.
        const bool tooLong = edit->text().size() > maxLength;
        QPalette p = normal;
        if (tooLong)
            p.setColor(QPalette::Text, Qt::red);
        edit->setPalette(p);
        if (changed)
            changed(tooLong);
    };
    QObject::connect(edit, &QLineEdit::textChanged, edit, update);
    // Judges the text already in the edit, so `changed` runs once before this function returns,
    // and what it uses must exist by then.
    update();
}

QString invalidCodeMessage() {
    return QStringLiteral("Код должен быть целым числом!");
}

} // namespace lv::ui

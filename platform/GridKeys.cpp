/*
 * Maps Enter, Insert, Delete and printable typing in a grid to the actions supplied; other keys,
 * keys with an empty action and all keys while `active` answers false go on to the grid.
 */
#include "platform/GridKeys.h"

#include <QAbstractItemView>
#include <QKeyEvent>

namespace lv::ui {

GridKeys::GridKeys(QAbstractItemView* grid, GridKeyActions actions) : QObject(grid), m_actions(std::move(actions)) {}

GridKeys* GridKeys::install(QAbstractItemView* grid, GridKeyActions actions) {
    auto* keys = new GridKeys(grid, std::move(actions));
    grid->installEventFilter(keys);
    return keys;
}

bool GridKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || (m_actions.active && !m_actions.active()))
        return QObject::eventFilter(watched, event);
    const auto* k = static_cast<QKeyEvent*>(event);
    const std::function<void()>* action = nullptr;
    // Modifiers are not looked at for these named keys: Ctrl+Enter runs `enter` too.
    switch (k->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        action = &m_actions.enter;
        break;
    case Qt::Key_Insert:
        action = &m_actions.insert;
        break;
    case Qt::Key_Delete:
        action = &m_actions.remove;
        break;
    default:
        // `typed` decides by its result: false leaves the character to the grid.
        if (m_actions.typed && !k->text().isEmpty() && k->text().at(0).isPrint() &&
            !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return std::function<bool(const QString&)>(m_actions.typed)(k->text());
        return QObject::eventFilter(watched, event);
    }
    if (!*action)
        return QObject::eventFilter(watched, event);
    // A copy runs: the action may close the window, and the grid with it.
    const std::function<void()> run = *action;
    // No member may be touched after this call, because the filter is the grid's child and dies
    // with it.
    run();
    return true;
}

} // namespace lv::ui

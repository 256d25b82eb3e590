/*
 * Keeps a list of actions behind one tool button and repeats the remembered one on a click. A menu
 * choice goes through runItem(), which moves the index with setIndex() and then runs the item
 * through runCurrent(). The hint follows the index, and the index can be saved to and loaded from
 * an ini file.
 */
#include "platform/SplitButton.h"

#include "core/util/IniFile.h"

#include <QMenu>

namespace lv::ui {

SplitButton::SplitButton(const QString& text, QWidget* parent) : QToolButton(parent) {
    setText(text);
    setPopupMode(QToolButton::MenuButtonPopup);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setMenu(new QMenu(this));
    connect(this, &QToolButton::clicked, this, &SplitButton::runCurrent);
}

int SplitButton::addItem(const QString& caption, std::function<void()> action, bool remembered) {
    // The new item's index before it is appended; the menu handler can capture it because items
    // are only ever added at the end.
    const int i = count();
    QAction* a = menu()->addAction(caption);
    connect(a, &QAction::triggered, this, [this, i] { runItem(i); });
    m_items.push_back({a, std::move(action), remembered});
    if (i == m_index)
        setToolTip(m_hintPrefix + caption);
    return i;
}

void SplitButton::addSeparator() {
    menu()->addSeparator();
}

void SplitButton::setHintPrefix(const QString& prefix) {
    m_hintPrefix = prefix;
    if (m_index >= 0 && m_index < count())
        setToolTip(m_hintPrefix + m_items[m_index].action->text());
}

void SplitButton::setIndex(int i) {
    if (i < 0 || i >= count() || !m_items[i].remembered)
        return;
    m_index = i;
    setToolTip(m_hintPrefix + m_items[i].action->text());
    emit indexChanged(i);
}

void SplitButton::runCurrent() {
    // An empty std::function would throw when called, hence the last check.
    if (m_index >= 0 && m_index < count() && m_items[m_index].action->isEnabled() && m_items[m_index].run)
        m_items[m_index].run();
}

void SplitButton::runItem(int i) {
    if (i < 0 || i >= count())
        return;
    if (!m_items[i].remembered) {
        if (m_items[i].action->isEnabled() && m_items[i].run)
            m_items[i].run();
        return;
    }
    // The index moves first, so indexChanged() is emitted before the action runs.
    setIndex(i);
    runCurrent();
}

QAction* SplitButton::itemAction(int i) const {
    return i >= 0 && i < count() ? m_items[i].action : nullptr;
}

void SplitButton::loadIndex(const IniFile& ini, const QString& section, const QString& key) {
    // Items must be added before this call: a stored 2 with no items yet is out of range and is
    // ignored.
    setIndex(ini.readInteger(section, key, 0));
}

void SplitButton::saveIndex(IniFile& ini, const QString& section, const QString& key) const {
    ini.writeInteger(section, key, m_index);
}

} // namespace lv::ui

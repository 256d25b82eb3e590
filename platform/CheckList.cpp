/*
 * Builds a list of tickable items, one per caption, and reads or writes their ticks by position.
 * setAll() and invert() go through setChecked(), where a changed tick emits edited(); setFlags()
 * loads ticks silently.
 */
#include "platform/CheckList.h"

namespace lv::ui {

CheckList::CheckList(const QString& name, const QStringList& captions, QWidget* parent) : QListWidget(parent) {
    setObjectName(name);
    for (const QString& c : captions) {
        auto* item = new QListWidgetItem(c, this);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // Connected after the items are filled in, so building the list emits nothing.
    connect(this, &QListWidget::itemChanged, this, [this] { emit edited(); });
}

std::vector<bool> CheckList::flags() const {
    std::vector<bool> out;
    for (int i = 0; i < count(); ++i)
        out.push_back(isChecked(i));
    return out;
}

void CheckList::setFlags(const std::vector<bool>& flags) {
    // Holds back itemChanged, and with it edited(), until the function returns.
    const QSignalBlocker block(this);
    // The size test runs first: with three items and two flags, flags[2] is not read and item 2 is
    // unticked.
    for (int i = 0; i < count(); ++i)
        item(i)->setCheckState(i < static_cast<int>(flags.size()) && flags[i] ? Qt::Checked : Qt::Unchecked);
    viewport()->update();
}

bool CheckList::isChecked(int i) const {
    return i >= 0 && i < count() && item(i)->checkState() == Qt::Checked;
}

void CheckList::setChecked(int i, bool on) {
    if (i >= 0 && i < count())
        item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void CheckList::setAll(bool on) {
    for (int i = 0; i < count(); ++i)
        setChecked(i, on);
}

void CheckList::invert() {
    for (int i = 0; i < count(); ++i)
        setChecked(i, !isChecked(i));
}

QSize CheckList::sizeHint() const {
    // Every item shown without scrolling, as wide as the longest caption.
    const int width = count() > 0 ? sizeHintForColumn(0) : 100;
    // The first row's height stands for all: five rows of 20 pixels give 100.
    const int rows = count() > 0 ? sizeHintForRow(0) * count() : 20;
    return {width + 2 * frameWidth() + 8, rows + 2 * frameWidth() + 4};
}

} // namespace lv::ui

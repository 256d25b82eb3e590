/*
 * Builds a column of radio buttons whose ids in the button group are their positions, so the
 * checked id is the current index and -1 means no choice. A choice made by click or by code
 * reaches listeners through the group's idToggled signal.
 */
#include "platform/RadioGroup.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

namespace lv::ui {

RadioGroup::RadioGroup(const QString& objectName, const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent), m_group(new QButtonGroup(this)) {
    setObjectName(objectName);
    auto* lay = new QVBoxLayout(this);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], this);
        m_group->addButton(b, i);
        lay->addWidget(b);
        m_buttons.push_back(b);
    }
    // A change toggles two buttons, the old one off and the new one on; reacting to the latter
    // alone gives one signal.
    connect(m_group, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on)
            emit currentIndexChanged(id);
    });
}

int RadioGroup::currentIndex() const {
    return m_group->checkedId();
}

void RadioGroup::setCurrentIndex(int index) {
    if (index == currentIndex())
        return;
    if (index >= 0 && index < count()) {
        m_buttons[static_cast<size_t>(index)]->setChecked(true);
        return;
    }
    // No choice: the group lets go of the checked button only while it is
    // not exclusive.
    m_group->setExclusive(false);
    if (QAbstractButton* b = m_group->checkedButton())
        b->setChecked(false);
    m_group->setExclusive(true);
    // Unchecking a button emits nothing in the handler above, so the signal is sent here.
    emit currentIndexChanged(-1);
}

QRadioButton* RadioGroup::button(int index) const {
    return index >= 0 && index < count() ? m_buttons[static_cast<size_t>(index)] : nullptr;
}

} // namespace lv::ui

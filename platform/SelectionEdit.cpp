#include "platform/SelectionEdit.h"

#include "platform/FormParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace lv::ui {

SelectionEdit::SelectionEdit(const QString& caption, const QString& noChoiceText, QWidget* parent)
    : QWidget(parent), m_noChoice(noChoiceText) {
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    m_caption = new QLabel(caption, this);
    m_caption->setVisible(!caption.isEmpty());
    m_edit = new QLineEdit(m_noChoice, this);
    m_edit->setReadOnly(true);
    m_caption->setBuddy(m_edit);
    m_select = new QToolButton(this);
    m_select->setText(QStringLiteral("..."));
    m_select->setToolTip(QStringLiteral("Выбрать"));
    m_clear = new QToolButton(this);
    m_clear->setText(QStringLiteral("X"));
    m_clear->setToolTip(QStringLiteral("Очистить выбор"));
    lay->addWidget(m_caption);
    lay->addWidget(m_edit, 1);
    lay->addWidget(m_select);
    lay->addWidget(m_clear);
    connect(m_select, &QToolButton::clicked, this, &SelectionEdit::selectRequested);
    connect(m_clear, &QToolButton::clicked, this, &SelectionEdit::clear);
    // A picker opened through the dispatcher delivers into the line edit:
    // its Tag first, then its text.
    connect(m_edit, &QLineEdit::textChanged, this, [this] {
        if (m_delivering)
            return;
        m_tag = tagOf(m_edit);
        emit changed();
    });
}

void SelectionEdit::setNames(const QString& edit, const QString& selectButton, const QString& clearButton) {
    m_edit->setObjectName(edit);
    m_select->setObjectName(selectButton);
    m_clear->setObjectName(clearButton);
}

QString SelectionEdit::text() const {
    return m_edit->text();
}

void SelectionEdit::choose(int tag, const QString& name) {
    m_tag = tag;
    m_delivering = true;
    setTag(m_edit, tag);
    m_edit->setText(tag == 0 ? m_noChoice : name);
    m_edit->setCursorPosition(0);
    m_delivering = false;
    emit changed();
}

void SelectionEdit::clear() {
    choose(0, QString());
}

} // namespace lv::ui

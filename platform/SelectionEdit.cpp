/*
 * Pairs a read-only line edit with a picker button and a clear button, and keeps the chosen tag in
 * step with what the edit shows. A choice arrives either through choose(), or from outside as a
 * Tag and a text written into the edit, which the textChanged handler picks up. Both routes end in
 * changed(). The buttons and the keys caught by the event filter lead to the same two outcomes,
 * selectRequested() or clear().
 */
#include "platform/SelectionEdit.h"

#include "platform/FormParts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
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
    // "По поступлению на склад" and the like are read whole; a longer name
    // chosen later shows whole in the hint.
    m_edit->setMinimumWidth(m_edit->fontMetrics().horizontalAdvance(m_noChoice + QStringLiteral("  ")) +
                            m_edit->textMargins().left() + m_edit->textMargins().right() + 12);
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
    m_edit->installEventFilter(this);
    // A picker opened through the dispatcher delivers into the line edit:
    // its Tag first, then its text.
    connect(m_edit, &QLineEdit::textChanged, this, [this] {
        // choose() sets the text itself and emits changed() at its end; without this check one
        // choice would be announced twice.
        if (m_delivering)
            return;
        // Only the text change triggers this read, so a picker has to write the Tag before the
        // text, or the previous tag would be taken.
        m_tag = tagOf(m_edit);
        m_edit->setToolTip(m_tag == 0 ? QString() : m_edit->text());
        emit changed();
    });
}

void SelectionEdit::setNames(const QString& edit, const QString& selectButton, const QString& clearButton) {
    m_edit->setObjectName(edit);
    m_select->setObjectName(selectButton);
    m_clear->setObjectName(clearButton);
}

SelectionEdit* SelectionEdit::field(const QString& edit, QWidget* parent) {
    auto* e = new SelectionEdit(QString(), QString(), parent);
    // A name without the "le" prefix is kept whole: "Bank" also gives "btnBank" and "btnDelBank".
    const QString stem = edit.startsWith(QLatin1String("le")) ? edit.mid(2) : edit;
    e->setNames(edit, QStringLiteral("btn") + stem, QStringLiteral("btnDel") + stem);
    return e;
}

QString SelectionEdit::text() const {
    return m_edit->text();
}

void SelectionEdit::choose(int tag, const QString& name) {
    m_tag = tag;
    m_delivering = true;
    setTag(m_edit, tag);
    m_edit->setText(tag == 0 ? m_noChoice : name);
    // setText() leaves the cursor at the end; moving it back shows a long name from its beginning.
    m_edit->setCursorPosition(0);
    m_edit->setToolTip(tag == 0 ? QString() : name);
    m_delivering = false;
    // Emitted here because QLineEdit stays silent when the new text equals the old, as with two
    // elements of the same name. Listeners already see the new tag and text.
    emit changed();
}

void SelectionEdit::clear() {
    choose(0, QString());
}

void SelectionEdit::setReadOnly(bool readOnly) {
    // The flag is needed besides the disabled buttons, since key presses reach the edit without
    // them. choose() and clear() called from code still work.
    m_readOnly = readOnly;
    m_select->setEnabled(!readOnly);
    m_clear->setEnabled(!readOnly);
}

void SelectionEdit::setClearable(bool on) {
    m_clearable = on;
    m_clear->setVisible(on);
}

bool SelectionEdit::eventFilter(QObject* o, QEvent* e) {
    if (o == m_edit && e->type() == QEvent::KeyPress && !m_readOnly) {
        const auto* k = static_cast<QKeyEvent*>(e);
        // Keys of the numeric pad carry KeypadModifier, so they count as plain; combinations such
        // as Shift+Insert go on to the edit.
        if (k->modifiers() == Qt::NoModifier || k->modifiers() == Qt::KeypadModifier) {
            if (k->key() == Qt::Key_Insert) {
                emit selectRequested();
                return true;
            }
            if ((k->key() == Qt::Key_Delete || k->key() == Qt::Key_Backspace) && m_clearable) {
                clear();
                return true;
            }
        }
    }
    return QWidget::eventFilter(o, e);
}

} // namespace lv::ui

/*
 * Binds a form's controls to the columns of a database row through small sets of functions, one
 * set per control. Each add() overload builds the functions for its kind of control, and Field
 * applies them together with its own rules on numbers, defaults and locking. FieldSet then runs
 * over its fields in the order they were added: clear() or fill() shows a record, check() looks
 * for a reason not to write, and values() collects what is written. values() does no checking
 * itself, so check() belongs before it. Edits in the controls come back as the single signal
 * edited().
 */
#include "platform/FieldSet.h"

#include "core/db/Query.h"
#include "core/util/Format.h"
#include "platform/FormParts.h"
#include "platform/RadioGroup.h"
#include "platform/SelectionEdit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QSqlRecord>
#include <QTextEdit>

namespace lv::ui {

QString requiredFieldsMessage() {
    return QStringLiteral("Не заполнены обязательные поля!");
}

QString numberFieldsMessage() {
    return QStringLiteral("Ошибка при заполнении числовых полей!");
}

// ---------------------------------------------------------------------------
// Field

Field::Field(QWidget* control, QString column, Access access)
    : m_control(control), m_column(std::move(column)), m_access(std::move(access)) {}

Field& Field::required(bool on) {
    m_required = on;
    return *this;
}

// Switches value() and problem() from the control's raw value to its parsed text. number() sets
// the same two members, so the later of the two calls wins.
Field& Field::wholeNumber(const QString& message) {
    m_text = Text::WholeNumber;
    m_message = message.isEmpty() ? invalidCodeMessage() : message;
    return *this;
}

Field& Field::number(const QString& message) {
    m_text = Text::Number;
    m_message = message.isEmpty() ? QStringLiteral("Значение должно быть числом!") : message;
    return *this;
}

Field& Field::lockable(bool on) {
    m_lockable = on;
    return *this;
}

Field& Field::notWritten() {
    m_written = false;
    return *this;
}

Field& Field::defaultValue(const QVariant& v) {
    m_default = v;
    return *this;
}

QVariant Field::value() const {
    const QVariant v = m_access.read();
    if (m_text == Text::Plain)
        return v;
    const QString text = v.toString().trimmed();
    // A blank number field is written as null, not as 0: "  " gives null, " 12 " gives 12.
    if (text.isEmpty())
        return QVariant();
    // The parse is not tested for success here; problem() does that with the same trimmed text and
    // the same parser, so the two must stay in step.
    if (m_text == Text::WholeNumber)
        return parseInt(text);
    return parseNumber(text);
}

void Field::show(const QVariant& stored) const {
    if (m_text == Text::Number && !stored.isNull() && stored.toString() != QString())
        m_access.show(formatNumber(stored.toDouble()));
    else
        m_access.show(stored);
}

void Field::fill(const QSqlRecord& row) const {
    if (m_access.fill)
        m_access.fill(row);
    else
        show(row.value(m_column));
}

bool Field::isEmpty() const {
    if (m_access.isEmpty)
        return m_access.isEmpty();
    // The fallback for a control without its own test: blank text counts as empty, but a value of
    // 0 reads as "0" and counts as filled.
    const QVariant v = m_access.read();
    return v.isNull() || v.toString().trimmed().isEmpty();
}

void Field::setReadOnly(bool readOnly) const {
    if (m_access.setReadOnly)
        m_access.setReadOnly(readOnly);
    else
        m_control->setEnabled(!readOnly);
}

QString Field::problem() const {
    if (m_text == Text::Plain)
        return m_access.problem ? m_access.problem() : QString();
    // For number fields the control's own `problem` function is not asked. Blank text is no
    // problem here; whether a field may stay blank is decided by required() alone.
    const QString text = m_access.read().toString().trimmed();
    if (text.isEmpty())
        return {};
    bool ok = false;
    if (m_text == Text::WholeNumber)
        parseInt(text, &ok);
    else
        parseNumber(text, &ok);
    return ok ? QString() : m_message;
}

// ---------------------------------------------------------------------------
// FieldSet

namespace {

// Controls that have no read-only state of their own are disabled instead.
std::function<void(bool)> disabling(QWidget* w) {
    return [w](bool ro) { w->setEnabled(!ro); };
}

// A choice of items (combo box, radio group): the index is the value; a
// new record takes the first item.
template <typename Choice> Field::Access itemChoice(Choice* c) {
    // The functions follow the order of Field::Access: read, show, isEmpty, problem, setReadOnly;
    // the {} leaves `problem` unset. A stored 2 selects the third item, and null the first. Only
    // an index below 0, nothing selected, counts as empty. The control is held by plain pointer,
    // so it must outlive any use of the field.
    return {[c] { return QVariant(c->currentIndex()); },
            [c](const QVariant& v) { c->setCurrentIndex(v.isNull() ? 0 : v.toInt()); },
            [c] { return c->currentIndex() < 0; },
            {},
            disabling(c)};
}

// A spin box: its value; a new record starts at the minimum.
template <typename Spin> Field::Access spinValue(Spin* b) {
    using Value = decltype(b->value());
    return {[b] { return QVariant(b->value()); },
            [b](const QVariant& v) { b->setValue(v.isNull() ? b->minimum() : v.value<Value>()); },
            [] { return false; },
            {},
            [b](bool ro) { b->setReadOnly(ro); }};
}

} // namespace

FieldSet::FieldSet(QObject* parent) : QObject(parent) {}

Field& FieldSet::added(QWidget* control, const QString& column, Field::Access access) {
    // The container is a deque, whose growth at the end does not move its elements: the returned
    // reference stays good for chained calls, and later, while more fields are added.
    m_fields.emplace_back(control, column, std::move(access));
    onEdited(control, this, [this] { emit edited(); });
    return m_fields.back();
}

Field& FieldSet::add(QLineEdit* e, const QString& column) {
    return added(e, column,
                 {[e] { return QVariant(e->text()); },
                  [e](const QVariant& v) {
                      e->setText(v.isNull() ? QString() : v.toString());
                      // setText() leaves the cursor at the end; moving it to the start shows the
                      // beginning of a text longer than the edit.
                      e->setCursorPosition(0);
                  },
                  [e] { return e->text().trimmed().isEmpty(); },
                  {},
                  [e](bool ro) { e->setReadOnly(ro); }});
}

Field& FieldSet::add(QPlainTextEdit* e, const QString& column) {
    return added(e, column,
                 {[e] { return QVariant(e->toPlainText()); },
                  [e](const QVariant& v) { e->setPlainText(v.isNull() ? QString() : v.toString()); },
                  [e] { return e->toPlainText().trimmed().isEmpty(); },
                  {},
                  [e](bool ro) { e->setReadOnly(ro); }});
}

Field& FieldSet::add(QComboBox* b, const QString& column) {
    return added(b, column, itemChoice(b));
}

Field& FieldSet::add(RadioGroup* g, const QString& column) {
    return added(g, column, itemChoice(g));
}

Field& FieldSet::add(QCheckBox* b, const QString& column) {
    return added(b, column,
                 {[b] { return QVariant(b->isChecked() ? 1 : 0); },
                  [b](const QVariant& v) { b->setChecked(!v.isNull() && v.toInt() == 1); },
                  [] { return false; },
                  {},
                  disabling(b)});
}

Field& FieldSet::add(QDateTimeEdit* e, const QString& column) {
    return added(e, column,
                 {[e] { return QVariant(e->dateTime()); },
                  [e](const QVariant& v) {
                      const QDateTime dt = v.isNull() ? QDateTime() : db::fromDbDateTime(v);
                      // A null or unreadable date becomes today at the time the control already
                      // shows, so a control standing at 00:00 gets today's midnight.
                      e->setDateTime(dt.isValid() ? dt : QDateTime(QDate::currentDate(), e->time()));
                  },
                  [] { return false; },
                  {},
                  [e](bool ro) { e->setReadOnly(ro); }});
}

Field& FieldSet::add(QSpinBox* b, const QString& column) {
    return added(b, column, spinValue(b));
}

Field& FieldSet::add(QDoubleSpinBox* b, const QString& column) {
    return added(b, column, spinValue(b));
}

Field& FieldSet::add(SelectionEdit* e, const QString& column, const QString& nameColumn) {
    Field::Access a{[e] { return QVariant(e->elementId()); },
                    [e](const QVariant& v) { e->choose(v.isNull() ? 0 : v.toInt(), QString()); },
                    [e] { return e->elementId() <= 0; },
                    {},
                    [e](bool ro) { e->setReadOnly(ro); }};
    a.fill = [e, column, nameColumn](const QSqlRecord& row) {
        const int id = row.value(column).toInt();
        // An ID of 0 or less, which null also becomes, clears the choice and drops whatever name
        // the row holds.
        e->choose(id > 0 ? id : 0, id > 0 ? row.value(nameColumn).toString() : QString());
    };
    m_fields.emplace_back(e, column, std::move(a));
    // onEdited() has no branch for SelectionEdit, so its own signal is connected here.
    connect(e, &SelectionEdit::changed, this, [this] { emit edited(); });
    return m_fields.back();
}

Field& FieldSet::add(QWidget* control, const QString& column, Field::Access access) {
    // No change signal is connected for such a control; edited() comes only when the caller runs
    // notifyEdited().
    m_fields.emplace_back(control, column, std::move(access));
    return m_fields.back();
}

const Field* FieldSet::find(const QString& column) const {
    for (const Field& f : m_fields)
        if (f.column().compare(column, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

// Setting a control from code also fires its change signal, so edited() can be emitted during
// clear() and fill(); a form that tracks unsaved changes has to allow for that.
void FieldSet::clear() const {
    for (const Field& f : m_fields)
        f.showDefault();
}

// A field whose column the row lacks keeps what it shows, so values of an earlier record stay
// unless clear() runs first.
void FieldSet::fill(const QSqlRecord& row) const {
    for (const Field& f : m_fields)
        if (!f.column().isEmpty() && row.contains(f.column()))
            f.fill(row);
}

QString FieldSet::check() const {
    // Two passes, so a required field left empty is reported ahead of a bad number, even when the
    // number's field was added earlier.
    for (const Field& f : m_fields)
        if (f.isRequired() && f.isEmpty())
            return requiredFieldsMessage();
    for (const Field& f : m_fields)
        if (QString p = f.problem(); !p.isEmpty())
            return p;
    return {};
}

db::ColumnValues FieldSet::values() const {
    db::ColumnValues out;
    for (const Field& f : m_fields)
        if (f.isWritten() && !f.column().isEmpty())
            out.emplace_back(f.column(), f.value());
    return out;
}

void FieldSet::setReadOnly(bool readOnly) const {
    for (const Field& f : m_fields)
        if (f.isLockable())
            f.setReadOnly(readOnly);
}

void onEdited(QWidget* w, QObject* context, std::function<void()> onChange) {
    // Takes no arguments, so signals carrying an index, a flag or a number can all connect to it.
    auto changed = [onChange = std::move(onChange)] { onChange(); };
    // The first matching cast wins. Check boxes are caught as QAbstractButton, and DateEdit as
    // QDateTimeEdit. A control of another kind is passed over silently, with nothing connected.
    if (auto* e = qobject_cast<QLineEdit*>(w))
        QObject::connect(e, &QLineEdit::textChanged, context, changed);
    else if (auto* t = qobject_cast<QPlainTextEdit*>(w))
        QObject::connect(t, &QPlainTextEdit::textChanged, context, changed);
    else if (auto* t = qobject_cast<QTextEdit*>(w))
        QObject::connect(t, &QTextEdit::textChanged, context, changed);
    else if (auto* c = qobject_cast<QComboBox*>(w))
        QObject::connect(c, &QComboBox::currentIndexChanged, context, changed);
    else if (auto* g = qobject_cast<RadioGroup*>(w))
        QObject::connect(g, &RadioGroup::currentIndexChanged, context, changed);
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        QObject::connect(b, &QAbstractButton::toggled, context, changed);
    else if (auto* s = qobject_cast<QSpinBox*>(w))
        QObject::connect(s, &QSpinBox::valueChanged, context, changed);
    else if (auto* d = qobject_cast<QDoubleSpinBox*>(w))
        QObject::connect(d, &QDoubleSpinBox::valueChanged, context, changed);
    else if (auto* dt = qobject_cast<QDateTimeEdit*>(w))
        QObject::connect(dt, &QDateTimeEdit::dateTimeChanged, context, changed);
}

} // namespace lv::ui

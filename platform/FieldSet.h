#pragma once

#include "core/db/RowWriter.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <deque>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QDoubleSpinBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QSqlRecord;
class QWidget;

namespace lv::ui {

class RadioGroup;
class SelectionEdit;

// One field of a form, described once: its control, the column of the row it
// holds, and whether it must be filled. From that the form fills it from a
// stored row, clears it for a new record, checks it, reads the value it
// writes, makes it read-only and learns of every edit.
class Field {
public:
    // What a control of the field's kind does; the FieldSet's add() fills it
    // in. Only `read` and `show` are needed: without `isEmpty` a null value is
    // empty, without `setReadOnly` the control is disabled instead.
    struct Access {
        std::function<QVariant()> read;            // the value as written
        std::function<void(const QVariant&)> show; // a stored value (null: empty)
        std::function<bool()> isEmpty;             // nothing entered
        std::function<QString()> problem;          // "" or why the entry cannot be written
        std::function<void(bool)> setReadOnly;
        // Fills the control from the whole row, for a control that shows
        // more than its own column (an element's ID and its name); `show`
        // then serves only the defaults.
        std::function<void(const QSqlRecord&)> fill = {};
    };

    Field(QWidget* control, QString column, Access access);

    // Must be filled before the record is written.
    Field& required(bool on = true);
    // The text is a whole number, written as one; anything else is refused
    // with `message` (the code message by default). Line edits only.
    Field& wholeNumber(const QString& message = {});
    // The text is a number ("." or "," as the decimal separator), written as
    // one. Line edits only.
    Field& number(const QString& message = {});
    // Whether the record's read-only state (another user edits it) makes the
    // control read-only; true unless said otherwise.
    Field& lockable(bool on);
    // Shown from the row but never written.
    Field& notWritten();
    // What a new record shows (null: an empty control, the first item).
    Field& defaultValue(const QVariant& v);

    QWidget* control() const { return m_control; }
    const QString& column() const { return m_column; }
    bool isRequired() const { return m_required; }
    bool isLockable() const { return m_lockable; }
    bool isWritten() const { return m_written; }

    QVariant value() const;
    void show(const QVariant& stored) const;
    void showDefault() const { show(m_default); }
    // Shows the field's value from a stored row that has its column.
    void fill(const QSqlRecord& row) const;
    bool isEmpty() const;
    // "" when the value can be written, else the message to show.
    QString problem() const;
    void setReadOnly(bool readOnly) const;

private:
    enum class Text { Plain, WholeNumber, Number };

    QWidget* m_control;
    QString m_column;
    Access m_access;
    Text m_text = Text::Plain;
    QString m_message;
    bool m_required = false;
    bool m_lockable = true;
    bool m_written = true;
    QVariant m_default;
};

// The fields of a form. A field is added once, with its control and column;
// the set then loads, clears, checks, writes and locks them all, and emits
// edited() whenever the user changes one.
class FieldSet : public QObject {
    Q_OBJECT
public:
    explicit FieldSet(QObject* parent = nullptr);

    Field& add(QLineEdit* edit, const QString& column);
    Field& add(QPlainTextEdit* edit, const QString& column);
    Field& add(QComboBox* box, const QString& column);    // the item index
    Field& add(RadioGroup* group, const QString& column); // the item index
    Field& add(QCheckBox* box, const QString& column);    // 1 ticked, 0 not
    Field& add(QDateTimeEdit* edit, const QString& column);
    Field& add(QSpinBox* box, const QString& column);
    Field& add(QDoubleSpinBox* box, const QString& column);
    // An element chosen in a picker: its ID (0: none) is written to
    // `column`; a stored row shows the name from `nameColumn`.
    Field& add(SelectionEdit* edit, const QString& column, const QString& nameColumn);
    // Any other control: what it shows and reads is said in `access`; edits
    // are signalled through edited() by the caller (notifyEdited()).
    Field& add(QWidget* control, const QString& column, Field::Access access);

    const std::deque<Field>& fields() const { return m_fields; }
    // The field of a column (letter case ignored); nullptr when none.
    const Field* find(const QString& column) const;

    // A new record: every field shows its default.
    void clear() const;
    // A stored row: every field whose column the row has shows its value.
    void fill(const QSqlRecord& row) const;
    // "" when the fields may be written; else the message: a required field
    // left empty ("Не заполнены обязательные поля!"), then a value that cannot
    // be written.
    QString check() const;
    // The values of the written fields, by column.
    db::ColumnValues values() const;
    void setReadOnly(bool readOnly) const;

    void notifyEdited() { emit edited(); }

signals:
    // The user (or code) changed the value of a field.
    void edited();

private:
    Field& added(QWidget* control, const QString& column, Field::Access access);

    std::deque<Field> m_fields;
};

// The message of a required field left empty.
QString requiredFieldsMessage();
// The message of a number field that holds no number.
QString numberFieldsMessage();

// Runs `onChange` whenever the value of a control of a known kind (line and
// text edits, combo and check boxes, radio groups, spin boxes, date edits)
// changes; `context` ends the connection.
void onEdited(QWidget* control, QObject* context, std::function<void()> onChange);

} // namespace lv::ui

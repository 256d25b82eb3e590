#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

namespace lv::ui {

// A filter that names a reference element: a read-only edit with its caption,
// a button that opens the picker and an "X" button that clears the choice.
// tag() carries the choice: above 0 the element's ID, below 0 minus a group's
// ID, 0 nothing chosen; the text is then the edit's no-choice text ("По всем").
// The line edit carries the choice as the program's controls do (property
// "Tag" and its text), so any picker of the program can deliver into it.
// Keys in the edit: Insert asks for the picker, Delete and Backspace clear
// the choice (while the "X" button is usable).
class SelectionEdit : public QWidget {
    Q_OBJECT
public:
    SelectionEdit(const QString& caption, const QString& noChoiceText, QWidget* parent = nullptr);

    // objectNames of the edit, the select button and the "X" button.
    void setNames(const QString& edit, const QString& selectButton, const QString& clearButton);
    // The field of an editor: no caption, nothing shown for no choice, the
    // edit named `edit` ("leBank") and its buttons after it ("btnBank",
    // "btnDelBank").
    static SelectionEdit* field(const QString& edit, QWidget* parent);

    int tag() const { return m_tag; }
    QString text() const;
    const QString& noChoiceText() const { return m_noChoice; }
    bool hasChoice() const { return m_tag != 0; }
    // The ID of a single element chosen, 0 otherwise.
    int elementId() const { return m_tag > 0 ? m_tag : 0; }
    // The ID of a group chosen, 0 otherwise.
    int groupId() const { return m_tag < 0 ? -m_tag : 0; }

    // What a picker delivers: an ID (minus a group's ID) and its name.
    void choose(int tag, const QString& name);
    // The "X" button: no choice.
    void clear();
    // Read-only: neither a picker nor clearing (the edit stays readable).
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }
    // Whether the choice may be cleared at all ("X" shown); true by default.
    void setClearable(bool on);

    QLabel* captionLabel() const { return m_caption; }
    QLineEdit* edit() const { return m_edit; }
    QToolButton* selectButton() const { return m_select; }
    QToolButton* clearButton() const { return m_clear; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

signals:
    // After every choice and every clearing.
    void changed();
    // The select button was pressed; the window decides which picker opens.
    void selectRequested();

private:
    QLabel* m_caption;
    QLineEdit* m_edit;
    QToolButton* m_select;
    QToolButton* m_clear;
    QString m_noChoice;
    int m_tag = 0;
    bool m_delivering = false;
    bool m_readOnly = false;
    bool m_clearable = true;
};

} // namespace lv::ui

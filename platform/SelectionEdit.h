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
class SelectionEdit : public QWidget {
    Q_OBJECT
public:
    SelectionEdit(const QString& caption, const QString& noChoiceText, QWidget* parent = nullptr);

    // objectNames of the edit, the select button and the "X" button.
    void setNames(const QString& edit, const QString& selectButton, const QString& clearButton);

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

    QLabel* captionLabel() const { return m_caption; }
    QLineEdit* edit() const { return m_edit; }
    QToolButton* selectButton() const { return m_select; }
    QToolButton* clearButton() const { return m_clear; }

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
};

} // namespace lv::ui

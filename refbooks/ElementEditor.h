#pragma once

#include "core/db/Database.h"
#include "core/db/RowWriter.h"
#include "core/services/RecordLock.h"
#include "platform/FieldSet.h"
#include "shell/Dispatch.h"

#include <QDialog>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QBoxLayout;
class QPushButton;
class QCloseEvent;
class QKeyEvent;
class QShowEvent;

namespace lv::refbooks {

using db::ColumnValues;

// The life of one reference element in an editor, without a screen: load,
// the record lock, insert or update, release.
//
// An element with an ID above 0 exists; 0 or less is a new one (the goods
// and counterparty editors pass minus the group of the new element). An
// existing element is locked for this editor unless someone else holds its
// lock, in which case the editor is read-only. A lock belongs to the editor
// that took it: only that one releases it. The first save of a new element
// takes its ID from the insert, so a further save updates the same row; the
// new element is then locked like any other the editor has open.
//
// The row may live in another database than the lock (the cards of the
// shared discount database): locks and the event log always stay in the
// program's own database.
class ElementRecord {
public:
    // `lockKind` is the reference kind of the record lock; 0: no lock.
    ElementRecord(QString table, int lockKind, db::Connection& c = db::current());
    ~ElementRecord();
    ElementRecord(const ElementRecord&) = delete;
    ElementRecord& operator=(const ElementRecord&) = delete;

    // Where the rows live and which lock kind they take; before load() only.
    void configure(int lockKind, db::Connection& rows);

    const QString& table() const { return m_table; }
    int id() const { return m_id; }
    bool isNew() const { return m_id <= 0; }
    // Minus the group a new element of a grouped book goes into (0: top).
    int newGroup() const { return m_id < 0 ? -m_id : 0; }
    bool lockedElsewhere() const { return m_lock->heldElsewhere() && m_lock->id() == m_id; }
    bool ownsLock() const { return m_lock->ours(); }
    db::Connection& rows() const { return *m_rows; }
    db::Connection& main() const { return m_c; }

    // Stores the ID; for an existing element reads its row (nullopt when it
    // is gone) and takes its lock, or notes that another holds it. `sql`
    // reads the row when the table's own row is not enough (names of what it
    // refers to); by default "SELECT * FROM <table> WHERE ID=<id>".
    std::optional<QSqlRecord> load(int id, const QString& sql = {});
    // Inserts (new) or updates the row, and runs `alsoWithin` (given the
    // row's ID) in the same transaction. `values` is asked inside the
    // transaction, so that a number it takes (the next code) is not taken by
    // another workstation meanwhile. Throws db::DbError; nothing is written
    // then and the record stays as it was.
    void save(const std::function<ColumnValues()>& values, const std::function<void(int id)>& alsoWithin = {});
    void save(const ColumnValues& values, const std::function<void(int id)>& alsoWithin = {}) {
        save([&values] { return values; }, alsoWithin);
    }
    // Releases the lock when this record took it.
    void release();
    // The row asked for is gone: the next save makes a new one.
    void becomeNew() { m_id = 0; }

private:
    void lock();

    db::Connection& m_c;
    db::Connection* m_rows;
    QString m_table;
    int m_lockKind;
    int m_id = 0;
    std::unique_ptr<RecordLock> m_lock;
};

// How an editor behaves beyond its fields.
struct ElementEditorSetup {
    QString table;
    int lockKind = 0;    // reference kind of the record lock; 0: none
    QString caption;     // without " *"
    int refreshKind = 0; // lists refreshed after a save: all lists of this kind; 0: the calling list
    int logAction = 0;   // event-log action after a save; 0: none
    bool closeAfterSave = false;
    bool markModified = false; // " *" in the caption while changed
    QString closeQuestion;     // asked when closed with changes; "" none
    // Shown when the save that question started did not go through (after
    // the save's own refusal; a database error is shown as such); "" none.
    QString closeSaveFailed;
};

// The cards' question on closing with changes, and what follows a save it
// started that did not go through.
inline const QString kAskSaveElement = QStringLiteral("Сохранить элемент?");
inline const QString kElementSaveFailed = QStringLiteral("Ошибка при сохранении элемента!");

// The life cycle every element editor shares: the load entry, the read-only
// state, "Сохранить" (check, insert or update, event log, refresh of the
// lists), the caption with " *" while there are unsaved changes, the
// question when such an editor is closed, and the keys: Enter saves (or
// presses the focused button), Esc closes.
//
// A concrete editor builds its controls and describes each field once:
//     field(leName, "name").required();
//     field(leKod, "kod").required().wholeNumber();
// which loads it from the row, clears it for a new element, checks it
// ("Не заполнены обязательные поля!", a code that is no number), writes it,
// marks the editor changed on every edit and makes it read-only while
// another user holds the element. It overrides the virtual steps below only
// for what its fields do not say (a proposed code, further rows, rights).
//
// `Window` is QWidget for the editors opened in the main window's MDI area
// (TfrmElementEditor) and QDialog for the modal ones (TfrmElementDialog).
template <class Window> class ElementEditorT : public Window {
public:
    using Setup = ElementEditorSetup;

    explicit ElementEditorT(Setup setup, QWidget* parent = nullptr);
    ~ElementEditorT() override;

    // The list the editor was opened from (the dispatcher passes it).
    void setCallerTag(int tag) { m_callerTag = tag; }
    int callerTag() const { return m_callerTag; }

    // What the form dispatcher does with a new editor: the calling list,
    // the editor's own part of the request (prepare), then the load entry.
    void openFor(const shell::FormRequest& request);

    // The load entry: defaults for a new element, the row of an existing
    // one, then the lock and the read-only state.
    void LoadElement(int id);
    // Read-only while another user holds the element or the user may not
    // save it: "Сохранить" disabled, the lockable fields read-only.
    virtual void SetReadOnly(bool lockedElsewhere);
    bool isReadOnly() const { return m_readOnly; }

    // "Сохранить": false when refused or failed (the message was shown).
    bool btnSaveClick();
    // "Закрыть".
    void btnCancelClick();

    int elementId() const { return m_record.id(); }
    const ElementRecord& record() const { return m_record; }
    bool isModified() const { return m_modified; }
    void setModified(bool modified);
    // Marks the editor changed whenever the widget's value is edited.
    void watch(QWidget* editor);
    QPushButton* saveButton() const { return m_btnSave; }
    QPushButton* cancelButton() const { return m_btnCancel; }

    // The fields described by the editor.
    const ui::FieldSet& fields() const { return m_fields; }

    // The size the window opens with (an MDI frame takes its widget's size
    // hint), never below what its controls need.
    void setPreferredSize(const QSize& size);
    QSize sizeHint() const override;

protected:
    // Describes a field: its control and the column it holds (see above).
    template <typename Control> ui::Field& field(Control* control, const QString& column) {
        return m_fields.add(control, column);
    }
    template <typename Control> ui::Field& field(Control* control, const QString& column, const QString& nameColumn) {
        return m_fields.add(control, column, nameColumn);
    }
    // A field whose control says itself when it was edited (setModified).
    ui::Field& field(QWidget* control, const QString& column, ui::Field::Access access) {
        return m_fields.add(control, column, std::move(access));
    }
    ElementRecord& elementRecord() { return m_record; }
    // True while the load entry fills the fields (their edits are no changes).
    bool isLoading() const { return m_loading; }
    // After every change of the modified state.
    virtual void modifiedChanged() {}
    // The caption without " *" (the language file may have changed it).
    void setCaption(const QString& caption);
    const QString& caption() const { return m_setup.caption; }
    void setCloseAfterSave(bool on) { m_setup.closeAfterSave = on; }

    // What the request says beyond the ID (a discount card's database, a
    // product card's caption); called before the load entry.
    virtual void prepare(const shell::FormRequest& request) {}
    // The statement that reads an existing element ("" the table's row).
    virtual QString selectSql(int id) const { return {}; }
    // A new element's defaults: every field's default; an editor adds what
    // its fields do not say (a proposed code ...).
    virtual void clearForNew() { m_fields.clear(); }
    // An existing element's row: every field of a column of the row.
    virtual void fillFields(const QSqlRecord& row) { m_fields.fill(row); }
    // The row of an existing element is gone: by default the fields stay empty.
    virtual void rowMissing() {}
    // Runs after every load, when the read-only state is known.
    virtual void afterLoad() {}
    // The fields that another user's lock makes read-only.
    virtual void setFieldsReadOnly(bool readOnly) { m_fields.setReadOnly(readOnly); }
    // "" when the fields may be saved, else the message to show: required
    // fields first ("Не заполнены обязательные поля!"), then values that
    // cannot be written.
    virtual QString validate() { return m_fields.check(); }
    // The columns written: every written field. Asked inside the save's
    // transaction.
    virtual ColumnValues columnValues() const { return m_fields.values(); }
    // The user's rights to save this element; refused saves show the
    // restriction message, whether a button, a key or closing asked. An
    // editor the user may not save opens read-only.
    virtual bool canSave() const { return true; }
    // Written in the save's transaction (further rows, the event log).
    virtual void saveAlso(int id, bool wasNew);
    // After a successful save, before the lists are refreshed.
    virtual void afterSave(bool wasNew) {}
    // What a save the database refused shows (its own text by default).
    virtual QString saveFailedMessage(bool wasNew, const QString& dbText) const { return dbText; }
    // Closes the window: the MDI frame, or the dialog with its result.
    void closeWindow(bool accepted);
    // The row of buttons at the bottom: `extra` on the left, then
    // "Сохранить" and "Закрыть" on the right.
    void addButtonRow(QBoxLayout* layout, std::initializer_list<QWidget*> extra = {});

    // The Save and Close buttons, for the concrete editor's layout.
    QPushButton* m_btnSave;
    QPushButton* m_btnCancel;

    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void updateCaption();

    Setup m_setup;
    ElementRecord m_record;
    ui::FieldSet m_fields;
    int m_callerTag = 0;
    QSize m_preferred;
    bool m_readOnly = false;
    bool m_modified = false;
    bool m_loading = false;
    bool m_closing = false;
    bool m_saveRaised = false; // the last save ended in a database error
    bool m_shown = false;
};

extern template class ElementEditorT<QWidget>;
extern template class ElementEditorT<QDialog>;

// The base of every MDI element editor.
class TfrmElementEditor : public ElementEditorT<QWidget> {
    Q_OBJECT
public:
    using ElementEditorT<QWidget>::ElementEditorT;
};

// The base of the modal element editors (bank account, currency, price
// type): created by their caller, loaded, shown through ui::execDialog and
// freed. A successful save closes the dialog with OK; the record lock goes
// when the dialog closes.
class TfrmElementDialog : public ElementEditorT<QDialog> {
    Q_OBJECT
public:
    explicit TfrmElementDialog(Setup setup, QWidget* parent = nullptr);
    void done(int result) override;
};

} // namespace lv::refbooks

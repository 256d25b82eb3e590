#pragma once

#include "core/db/Database.h"
#include "core/db/RowWriter.h"
#include "core/services/RecordLock.h"
#include "platform/FieldSet.h"
#include "shell/Dispatch.h"

#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QPushButton;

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
class ElementRecord {
public:
    // `lockKind` is the reference kind of the record lock; 0: no lock.
    ElementRecord(QString table, int lockKind, db::Connection& c = db::current());
    ~ElementRecord();
    ElementRecord(const ElementRecord&) = delete;
    ElementRecord& operator=(const ElementRecord&) = delete;

    const QString& table() const { return m_table; }
    int id() const { return m_id; }
    bool isNew() const { return m_id <= 0; }
    // Minus the group a new element of a grouped book goes into (0: top).
    int newGroup() const { return m_id < 0 ? -m_id : 0; }
    bool lockedElsewhere() const { return m_lock.heldElsewhere() && m_lock.id() == m_id; }
    bool ownsLock() const { return m_lock.ours(); }

    // Stores the ID; for an existing element reads its row (nullopt when it
    // is gone) and takes its lock, or notes that another holds it.
    std::optional<QSqlRecord> load(int id);
    // Inserts (new) or updates the row, and runs `alsoWithin` (given the
    // row's ID) in the same transaction. Throws db::DbError; nothing is
    // written then and the record stays as it was.
    void save(const ColumnValues& values, const std::function<void(int id)>& alsoWithin = {});
    // Releases the lock when this record took it.
    void release();

private:
    void lock();

    db::Connection& m_c;
    QString m_table;
    int m_lockKind;
    int m_id = 0;
    RecordLock m_lock;
};

// The base of every MDI element editor: the load entry, the read-only state,
// "Сохранить" (check, insert or update, event log, refresh of the lists),
// the caption with " *" while there are unsaved changes, and the question
// when such an editor is closed.
//
// A concrete editor builds its controls and describes each field once:
//     field(leName, "name").required();
//     field(leKod, "kod").required().wholeNumber();
// which loads it from the row, clears it for a new element, checks it
// ("Не заполнены обязательные поля!", a code that is no number), writes it,
// marks the editor changed on every edit and makes it read-only while
// another user holds the element. It overrides the virtual steps below only
// for what its fields do not say (a proposed code, further rows, rights).
class TfrmElementEditor : public QWidget {
    Q_OBJECT
public:
    struct Setup {
        QString table;
        int lockKind = 0;    // reference kind of the record lock; 0: none
        QString caption;     // without " *"
        int refreshKind = 0; // lists refreshed after a save: all lists of this kind; 0: the calling list
        int logAction = 0;   // event-log action after a save; 0: none
        bool closeAfterSave = false;
        bool markModified = false; // " *" in the caption while changed
        QString closeQuestion;     // asked when closed with changes; "" none
    };

    explicit TfrmElementEditor(Setup setup, QWidget* parent = nullptr);
    ~TfrmElementEditor() override;

    // The list the editor was opened from (the dispatcher passes it).
    void setCallerTag(int tag) { m_callerTag = tag; }
    int callerTag() const { return m_callerTag; }

    // What the form dispatcher does with a new editor: the calling list,
    // the editor's own part of the request (prepare), then the load entry.
    void openFor(const shell::FormRequest& request);

    // The load entry: defaults for a new element, the row of an existing
    // one, then the lock and the read-only state.
    void LoadElement(int id);
    virtual void SetReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }

    // "Сохранить": false when refused or failed (the message was shown).
    bool btnSaveClick();
    void btnCancelClick();

    int elementId() const { return m_record.id(); }
    const ElementRecord& record() const { return m_record; }
    bool isModified() const { return m_modified; }
    void setModified(bool modified);
    // Marks the editor changed whenever the widget's value is edited.
    void watch(QWidget* editor);
    QPushButton* saveButton() const { return m_btnSave; }

    // The fields described by the editor.
    const ui::FieldSet& fields() const { return m_fields; }

protected:
    // Describes a field: its control and the column it holds (see above).
    template <typename Control> ui::Field& field(Control* control, const QString& column) {
        return m_fields.add(control, column);
    }

    // What the request says beyond the ID (a discount card's database, a
    // product card's caption); called before the load entry.
    virtual void prepare(const shell::FormRequest& request) {}
    // A new element's defaults: every field's default; an editor adds what
    // its fields do not say (a proposed code ...).
    virtual void clearForNew() { m_fields.clear(); }
    // An existing element's row: every field of a column of the row.
    virtual void fillFields(const QSqlRecord& row) { m_fields.fill(row); }
    // The row of an existing element is gone: by default the fields stay empty.
    virtual void rowMissing() {}
    // The fields that another user's lock makes read-only.
    virtual void setFieldsReadOnly(bool readOnly) { m_fields.setReadOnly(readOnly); }
    // "" when the fields may be saved, else the message to show: required
    // fields first ("Не заполнены обязательные поля!"), then values that
    // cannot be written.
    virtual QString validate() { return m_fields.check(); }
    // The columns written: every written field.
    virtual ColumnValues columnValues() const { return m_fields.values(); }
    // The user's rights to save this element; refused saves show the
    // restriction message, whether a button, a key or closing asked.
    virtual bool canSave() const { return true; }
    // Written in the save's transaction (further rows, the event log).
    virtual void saveAlso(int id, bool wasNew);
    // After a successful save, before the lists are refreshed.
    virtual void afterSave(bool wasNew) {}

    // The Save and Close buttons, for the concrete editor's layout.
    QPushButton* m_btnSave;
    QPushButton* m_btnCancel;

    void closeEvent(QCloseEvent* e) override;

private:
    void updateCaption();

    Setup m_setup;
    ElementRecord m_record;
    ui::FieldSet m_fields;
    int m_callerTag = 0;
    bool m_readOnly = false;
    bool m_modified = false;
    bool m_loading = false;
    bool m_closing = false;
};

} // namespace lv::refbooks

/*
 * Creates or changes one group of a reference book. SetBook() fixes the table and the parent,
 * LoadElement() fills the fields, and btnSaveClick() checks and writes them. The sign of m_id
 * decides between insert and update: below 0 there is no row yet.
 */
#include "refbooks/UnitGroupEdit.h"

#include "core/db/Query.h"
#include "core/services/Numbering.h"
#include "core/util/Format.h"
#include "core/util/Messages.h"
#include "platform/FormParts.h"
#include "refbooks/GroupTree.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lv::refbooks {

TfrmGroupEdit::TfrmGroupEdit(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmGroupEdit"));
    setWindowTitle(QStringLiteral("Элемент группы"));
    auto* lay = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_kod = ui::addLabeledEdit(form, QStringLiteral("leKod"), QStringLiteral("Код:"));
    m_name = ui::addLabeledEdit(form, QStringLiteral("leName"), QStringLiteral("Наименование:"));
    m_koment = ui::addLabeledEdit(form, QStringLiteral("leKoment"), QStringLiteral("Комментарий:"));
    lay->addLayout(form);
    auto [save, cancel] = ui::addSaveCancel(lay, this);
    m_save = save;
    connect(m_save, &QPushButton::clicked, this, &TfrmGroupEdit::btnSaveClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(380, sizeHint().height());
}

// Only remembers the values; LoadElement() needs the kind to propose a code and to find the table.
void TfrmGroupEdit::SetBook(int kind, int parentGroup) {
    m_kind = kind;
    m_parent = parentGroup;
}

void TfrmGroupEdit::LoadElement(int groupId) {
    m_id = groupId;
    // The code is already filled in or proposed, so typing starts at the name.
    m_name->setFocus();
    if (groupId < 0) {
        m_kod->setText(QString::number(GetNewGroupKod(m_kind)));
        m_name->clear();
        m_koment->clear();
        return;
    }
    db::Query q(QStringLiteral("SELECT kod, name, koment FROM ") + bookTables(m_kind).group +
                QStringLiteral(" WHERE ID=") + QString::number(groupId));
    q.exec();
    if (!q.next()) {
        ShowMessage(QStringLiteral("Ошибка при передаче параметра!"));
        return;
    }
    m_kod->setText(q.toString("kod"));
    m_name->setText(q.toString("name"));
    m_koment->setText(q.toString("koment"));
}

void TfrmGroupEdit::btnSaveClick() {
    // Trimming makes a field of blanks count as empty.
    if (m_kod->text().trimmed().isEmpty() || m_name->text().trimmed().isEmpty()) {
        ShowMessage(QStringLiteral("Не заполнены обязательные поля!"));
        return;
    }
    bool ok = false;
    // The code must be a number: "12" passes, while "abc" brings the message and returns the focus
    // to the field.
    const int kod = parseInt(m_kod->text().trimmed(), &ok);
    if (!ok) {
        ShowMessage(ui::invalidCodeMessage());
        m_kod->setFocus();
        return;
    }
    const QString table = bookTables(m_kind).group;
    // createGroup() gives back the ID of the new row, which GroupID() then returns. The update
    // passes no parent, so the group stays where it is.
    if (m_id < 0)
        m_id = createGroup(table, m_parent, kod, m_name->text(), m_koment->text());
    else
        updateGroup(table, m_id, kod, m_name->text(), m_koment->text());
    accept();
}

} // namespace lv::refbooks

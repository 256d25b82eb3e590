#pragma once

#include "core/db/Database.h"

#include <QString>

namespace lv {

// What a user's order on a stored document came to. `done` false with an
// empty message: the user called it off at a question; false with a
// message: refused or failed, the message says why (the caller shows it).
struct DocOrderResult {
    bool done = false;
    QString message;
};

// Unposts a stored document on the user's order (the journal's "Сделать не
// проведенным"): the user must hold the permission to unpost from the journal
// and the kind's own unpost right (receipts, sales, returns from buyers,
// production orders) and the document must not be open in a window (the
// deletion's message); then the guarded posting entry runs, which may ask.
// Kinds that are never posted (9, 11, 13) are left as they are.
DocOrderResult UnpostStoredDocument(int kind, int id, db::Connection& c = db::current());

// Deletes a stored document on the user's order. Asks "Хотите действительно
// удалить элемент?" and, when the database asks for one, the reason; refuses
// (each with its message) for an ordinary user while deleting is banned,
// without the permission to delete from the journal or the kind's delete
// right, on or before the editing-ban day, a production order whose items were
// sold, invoiced, returned or disassembled, and a document open in a window.
// A posted document is unposted through the guarded entry first (kinds 9, 11
// and 13 are never posted and are not). Then one transaction removes its
// register rows, lines, working rows, batch, production sub-tables and header
// and writes the event-log line with the reason and the lines removed: after
// a failure nothing of it is gone.
DocOrderResult DeleteDocument(int kind, int id, db::Connection& c = db::current());

// The texts of the refusals.
namespace deltext {
inline const QString kAsk = QStringLiteral("Хотите действительно удалить элемент?");
inline const QString kReasonCaption = QStringLiteral("Причина удаления документа?");
inline const QString kReasonPrompt = QStringLiteral("Причина:");
inline const QString kBanned = QStringLiteral("Установлен запрет на удаление документов!");
inline const QString kNoJournalRight = QStringLiteral("Запрещено удалять документы!");
inline const QString kNoKindRight = QStringLiteral("Запрещено удалять документ!");
inline const QString kBanDate = QStringLiteral("Документ за ДЗР удалять нельзя!");
inline const QString kOrderUsed = QStringLiteral("Удаление запрещено!\rИмеются связанные реализации.");
inline const QString kInUse = QStringLiteral("Документ используется!\rУдаление запрещено!");
inline const QString kUnpostFailed = QStringLiteral("Ошибка при удалении проведения документа!\r");
inline const QString kFailed = QStringLiteral("Ошибка при удалении документа!");
inline const QString kNotFound = QStringLiteral("Документ не найден!");
inline const QString kNoUnpostRight = QStringLiteral("Запрещено распроводить документ!");
} // namespace deltext

} // namespace lv

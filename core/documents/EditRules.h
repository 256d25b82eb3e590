#pragma once

#include "core/documents/DocSpec.h"

#include <QDateTime>
#include <QString>

namespace lv {

// Why a stored document opens read-only.
enum class ReadOnlyReason {
    None,            // editable
    BanDate,         // dated on or before the editing-ban day
    MovementRule,    // before the day of the last movement, for an ordinary user while parameter 19 is 1
    NoRight,         // the user lacks the kind's edit right, or its edit permission is withdrawn
    Posted,          // posted, where posted documents are not edited (the till)
    LockedElsewhere, // another window holds the document's lock
    Owned,           // another document consumed it (a reserve realised by a sale)
    Missing,         // the document's row is gone
};

// What the decision depends on besides the document's kind.
struct EditFacts {
    QDateTime docDate;
    QDateTime banDate;  // the editing-ban date (application parameter 4)
    QDateTime lastMove; // the moment of the last goods movement
    int userLevel = 0;
    bool banOnPastMovements = false; // application parameter 19 is 1
    bool posted = false;
};

// Whether a stored document of this kind may be edited (before its lock is
// asked for). Dates are compared by day: a document on the ban day opens
// read-only, since it could not be saved either.
ReadOnlyReason editBlock(const DocSpec& entry, const EditFacts& facts);

// Why the current user may not save a document of this kind now, wherever
// the save comes from (a window, an import, a copy): a new document needs
// the kind's create right, a stored one its edit right or the kind's edit
// permission. "" when he may.
QString saveRightRefusal(const DocSpec& entry, bool isNew);

// Whether a document dated `date` may be saved: its day lies after the ban day.
bool dayAfterBan(const QDateTime& date, const QDateTime& banDate);

// The texts the document windows show.
namespace doctext {
inline const QString kBanDate =
    QStringLiteral("Дата документа меньше даты запрета редактирования!\rСмените дату документа и повторите попытку!");
inline const QString kRequired = QStringLiteral("Не заполнены обязательные поля!");
inline const QString kNoUnpostRight = QStringLiteral("Запрещено перепроводить документ!");
inline const QString kNoPostRight = QStringLiteral("Запрещено проводить документ!");
inline const QString kSaveBeforePosting = QStringLiteral("Сохраните документ перед проведением!");
inline const QString kSaveFailed = QStringLiteral("Ошибка при сохранении документа!");
inline const QString kBadNumber = QStringLiteral("Недопустимое числовое значение!");
inline const QString kNotPosted = QStringLiteral("Документ не проведен!\r");
inline const QString kAskSave = QStringLiteral("Сохранить документ?");
inline const QString kAskRepost = QStringLiteral("Документ изменен. Перепровести?");
inline const QString kAskRecalc = QStringLiteral("Пересчитать таблицу?");
inline const QString kNoUnpostedPrinting = QStringLiteral("Печать непроведенных документов запрещена!");
inline const QString kSaveBeforePrinting = QStringLiteral("Сохраните документ перед печатью!");
inline const QString kProductRefused = QStringLiteral("Нельзя выбирать в качестве\rтовара базовую продукцию!");
inline const QString kNegativeQuantity = QStringLiteral("Количество не может быть отрицательным!");
inline const QString kQuantityNotPositive = QStringLiteral("Количество должно быть больше нуля!");
inline const QString kLockedElsewhere =
    QStringLiteral("Документ открыт для редактирования другим пользователем!\rСохранение невозможно!");
inline const QString kPostedElsewhere =
    QStringLiteral("Документ уже проведен другим пользователем!\rСохранение невозможно!");
inline const QString kNewMark = QStringLiteral(" (новый)");
inline QString notANumber(const QString& text) {
    return QStringLiteral("Значение \"") + text + QStringLiteral("\" не является числом!");
}
inline const QString kChangedMark = QStringLiteral(" *");
// A document right of the kind that the user lacks, in the words of the
// user-settings window: "Установлены ограничения!" and, on a line of its
// own, the right and the documents it guards.
QString noRight(const DocSpec& entry, int index);
} // namespace doctext

} // namespace lv

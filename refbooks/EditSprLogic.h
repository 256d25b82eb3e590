#pragma once

#include "core/db/Database.h"

#include <QString>

#include <optional>

namespace lv::refbooks {

// The records the generic editor writes: units of measure (kind 2), projects
// (3) and users (4), as three texts and, for users, an access level.
//   units:    f1 code, f2 name, f3 full name
//   projects: f1 name, f2 comment
//   users:    f1 login name, f2 password, f3 full name, level 0..3
struct EditSprValues {
    QString f1, f2, f3;
    int level = 0;
};

// The record's values; nullopt when it is gone. A user's password is never
// read back (only its hash is stored): f2 comes back empty.
std::optional<EditSprValues> loadEditSpr(int kind, int id, db::Connection& c = db::current());

struct EditSprSave {
    enum Outcome { Saved, MissingFields, BadCode, DuplicateLogin, BadLevel, Restricted } outcome = Saved;
    int id = 0; // the record written (the new ID after an insert)
};

// Validates, then inserts (id below 0) or updates the record. A new unit
// without a code (or with one that is no number) gets the next free code;
// an existing unit needs a whole number. A new user needs a password; an
// existing one keeps the stored password when the field is left empty.
// Passwords are stored as hashes. Users are saved by the administrator only
// (Restricted for anyone else), with a level of 0 to 3.
EditSprSave saveEditSpr(int kind, int id, const EditSprValues& v, db::Connection& c = db::current());

// The message of a refused save ("" for Saved).
QString editSprMessage(EditSprSave::Outcome o);

} // namespace lv::refbooks

#pragma once

// A statement typed by a user, read as far as the query editor's check needs
// it and as the server's grammar reads it (core/db/pg/ServerLexer.h for the
// texts, names and comments): its words, the functions it calls and whether
// it locks rows.
#include <QString>

#include <vector>

namespace lv::db {

struct StatementReading {
    // A word outside texts and comments (a quoted name as the name it
    // stands for, U&"..." escapes decoded), upper case, with the depth of
    // parentheses it stands at.
    struct Word {
        QString text;
        bool quoted;
        int depth;
    };
    // A function called: a name before "(" where the grammar reads a call.
    // Not a call: the grammar's own words before their parentheses (IN,
    // VALUES, CAST, OVER, ...), a type's modifiers (after "::" or AS), a
    // column list after a table's, an alias's or a common table
    // expression's name (after INTO, AS, WITH, or a "," between common
    // table expressions). Any other name before "(" is a call, so that
    // nothing the check does not know passes for something else; so is a
    // name after a value and "." ("(value).", "[1].", "$1.": the grammar
    // calls a function of one argument so where the value has no field of
    // that name).
    struct Call {
        QString name;                  // upper case
        QString schema;                // upper case; empty when the name stands alone
        bool qualifiedFurther = false; // more than schema.name
    };
    std::vector<Word> words;
    std::vector<Call> calls;
    // FOR UPDATE, FOR NO KEY UPDATE, FOR SHARE or FOR KEY SHARE anywhere.
    bool locksRows = false;
};

StatementReading readStatement(const QString& sql);

} // namespace lv::db

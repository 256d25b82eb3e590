#pragma once

#include "core/db/Query.h"

#include <QString>

namespace lv::test {

// What a statement typed in the query editor answered on its connection, its
// rows read as the editor reads them: "ok", or the error's text.
inline QString editorAnswer(db::Connection& c, const QString& sql, const db::ParamList& binds = {}) {
    try {
        db::Query q(c);
        q.setStreamed(true, true);
        q.prepare(sql);
        q.bind(binds);
        q.exec();
        while (q.next()) {
        }
        return QStringLiteral("ok");
    } catch (const db::DbError& e) {
        return e.text();
    }
}

} // namespace lv::test

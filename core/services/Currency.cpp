/*
 * Fills a currency record from one table row, starting from rouble defaults that stand whenever
 * the lookup finds nothing or fails.
 */
#include "core/services/Currency.h"

#include "core/db/Query.h"
#include "core/params/ParApl.h"

namespace lv {

TValuta gValuta;

void LoadCurrency(TValuta& v, db::Connection& c) {
    v = TValuta{};
    try {
        const int code = GetParApl(par::Valuta, c).toInt();
        db::Query q(QStringLiteral("SELECT * FROM tValuta WHERE Kod=%1").arg(code), c);
        q.exec();
        if (!q.next())
            return;
        // Set only once the row is found, so Kod stays 0 while the defaults stand.
        v.Kod = code;
        auto text = [&q](const char* column) { return q.toString(QString::fromLatin1(column)).left(20); };
        v.wNameKurc = text("wNameKurc");
        v.wSokrKopName = text("wSokrKopName");
        v.wRod = q.toInt(QStringLiteral("wRod"));
        v.wIP = text("wIP");
        v.wRP = text("wRP");
        v.wMC = text("wMC");
        v.wKopIP = text("wKopIP");
        v.wKopRP = text("wKopRP");
        v.wKopMC = text("wKopMC");
    } catch (const db::DbError&) {
        // An error after some fields were read would leave two currencies mixed.
        v = TValuta{};
    }
}

} // namespace lv

#pragma once

#include "core/db/Database.h"

#include <QString>

namespace lv {

// The accounting currency: its code, short unit and sub-unit names and the
// word forms of its unit and sub-unit for 1, 2 to 4 and 5 and more (wRod: 0
// masculine, 1 feminine, 2 neuter), as in tValuta.
struct TValuta {
    int Kod = 0;
    QString wNameKurc = QStringLiteral("руб");
    QString wSokrKopName = QStringLiteral("коп");
    int wRod = 0;
    QString wIP = QStringLiteral("рубль");
    QString wRP = QStringLiteral("рубля");
    QString wMC = QStringLiteral("рублей");
    QString wKopIP = QStringLiteral("копейка");
    QString wKopRP = QStringLiteral("копейки");
    QString wKopMC = QStringLiteral("копеек");
};

// The current accounting currency, loaded at start and after the parameters
// window is saved. Read on the user-interface thread.
extern TValuta gValuta;

// Fills `v` from the tValuta row of application parameter 40 (texts cut to 20
// characters). Without such a row, or when the table cannot be read, `v` is
// the rouble of a fresh start.
void LoadCurrency(TValuta& v, db::Connection& c = db::current());
inline void LoadCurrency(db::Connection& c = db::current()) {
    LoadCurrency(gValuta, c);
}

} // namespace lv

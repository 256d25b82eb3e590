// Pictures of the manual, taken from the real windows offscreen at each
// build, so that the manual never shows a window as it no longer is.
//
//   lv_manual_shots <folder>     writes <folder>/<name>.png
#include "cashdesk/UnitKassa.h"
#include "cashdesk/fiscal/FiscalPrinting.h"
#include "cashdesk/fiscal/ui/DeskPrinting.h"
#include "core/app/AplConf.h"
#include "core/app/AplConfK.h"
#include "core/app/Globals.h"
#include "core/app/UserRights.h"
#include "core/content/DatabaseBuilder.h"
#include "core/db/Database.h"
#include "core/posting/PostDocument.h"
#include "core/production/ProdCalc.h"
#include "core/services/Rights.h"
#include "datakit/Builders.h"
#include "datakit/Users.h"
#include "documents/DocumentsWindows.h"
#include "exchange/UnitExpImp.h"
#include "platform/Application.h"
#include "platform/DataGrid.h"
#include "production/ProductionWindows.h"
#include "refbooks/RefbooksWindows.h"
#include "reports/RegisterReports.h"
#include "shell/Dispatch.h"
#include "shell/HeardForm.h"
#include "shell/ShellMessages.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace lv;

namespace {

void settle() {
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// The help window shows a page this wide at its normal size: a picture no
// wider stands on its own line with the text above it. A wider window is
// shrunk smoothly, so that its text stays readable.
constexpr int kPageWidth = 640;

bool save(QWidget* w, const QString& path) {
    settle();
    QImage shot = w->grab().toImage();
    if (shot.width() > kPageWidth)
        shot = shot.scaledToWidth(kPageWidth, Qt::SmoothTransformation);
    if (!shot.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// A small shop: two warehouses, a supplier and a buyer, goods with prices,
// a posted receipt and a sale.
struct Shop {
    int sklad = 0, shop = 0, supplier = 0, buyer = 0, project = 0, purchase = 0, retail = 0;
    int goods[4] = {};
    int group = 0;
    int receipt = 0, sale = 0;

    Shop() {
        test::Builder b;
        sklad = b.warehouse(QStringLiteral("Основной склад"));
        shop = b.warehouse(QStringLiteral("Магазин"));
        supplier = b.counterparty(QStringLiteral("ООО \"Поставщик\""));
        buyer = b.counterparty(QStringLiteral("Розничный покупатель"));
        project = b.project(QStringLiteral("Торговля"));
        purchase = b.priceType(QStringLiteral("Закупочная"));
        retail = b.priceType(QStringLiteral("Розничная"));
        group = b.goodsGroup(QStringLiteral("Продукты"));
        const int pieces = b.unit(QStringLiteral("шт"), 796);
        const QString names[4] = {QStringLiteral("Гречка ядрица 900 г"), QStringLiteral("Рис круглый 800 г"),
                                  QStringLiteral("Масло подсолнечное 1 л"), QStringLiteral("Сахар 1 кг")};
        const double prices[4] = {62.5, 48.9, 110.0, 71.2};
        const QDateTime since(QDate::currentDate().addMonths(-1), QTime(9, 0));
        for (int i = 0; i < 4; ++i) {
            goods[i] = b.goods(names[i], {{"ParentID", group},
                                          {"shtrich", QStringLiteral("46000000000%1").arg(10 + i)},
                                          {"artikul", QStringLiteral("П-%1").arg(101 + i)},
                                          {"id_bas_ei", pieces},
                                          {"id_osn_ei", pieces},
                                          {"koef_ei", 1.0}});
            b.price(goods[i], purchase, since, prices[i]);
            b.price(goods[i], retail, since, prices[i] * 1.3);
        }
        receipt = b.receipt(since.addDays(1), sklad, supplier,
                            {{goods[0], 40, 62.5}, {goods[1], 30, 48.9}, {goods[2], 24, 110.0}, {goods[3], 50, 71.2}},
                            {{"id_proect", project}});
        PostDocument(kind::Prichod, receipt, true);
        sale = b.sale(QDateTime::currentDateTime().addSecs(-3600), sklad, buyer,
                      {{goods[0], 2, 81.25}, {goods[2], 1, 143.0}}, {{"id_proect", project}});
        PostDocument(kind::Raschod, sale, true);
        for (const auto& [code, value] : {std::pair{defopt::SkladPrichod, sklad},
                                          {defopt::SkladRaschod, sklad},
                                          {defopt::KontraPrichod, supplier},
                                          {defopt::KontraRaschod, buyer},
                                          {defopt::ProectPrichod, project},
                                          {defopt::ProectRaschod, project},
                                          {defopt::TypeCenaPrichod, purchase},
                                          {defopt::TypeCenaRaschod, retail}})
            test::setUserDefault(gUser.ID, code, value);
    }
};

// A production order of two dining tables, each line calculated from the
// table's bill of materials for its own length and width.
int tableOrder(const Shop& shop) {
    test::Builder b;
    const QDateTime since(QDate::currentDate().addMonths(-1), QTime(9, 0));
    const int pieces = b.unit(QStringLiteral("шт."), 0);
    const int metres = b.unit(QStringLiteral("м2"), 55);
    const auto material = [&](const QString& name, int unit, double price) {
        const int id = b.goods(name, {{"id_bas_ei", unit}, {"id_osn_ei", unit}, {"koef_ei", 1.0}});
        b.price(id, shop.retail, since, price);
        return id;
    };
    const int board = material(QStringLiteral("Щит мебельный сосна 18 мм"), metres, 1450);
    const int leg = material(QStringLiteral("Ножка опорная 710 мм"), pieces, 320);
    const int screw = material(QStringLiteral("Саморез 4x30"), pieces, 1.5);
    const int sizes = b.insert(QStringLiteral("tPRMGroupA"), {{"name", QStringLiteral("Размеры стола")}});
    const int length = b.insert(QStringLiteral("tPRMperemA"),
                                {{"id_group", sizes}, {"name", QStringLiteral("Длина, мм")}, {"bukva", "a"}});
    const int width = b.insert(QStringLiteral("tPRMperemA"),
                               {{"id_group", sizes}, {"name", QStringLiteral("Ширина, мм")}, {"bukva", "b"}});
    const int table = b.goods(QStringLiteral("Стол обеденный"), {{"vid_nom", 2}, {"groupIDpA", sizes}});
    const std::tuple<int, const char*, int> bom[] = {{board, "a*b/1000000", 1}, {leg, "4", 2}, {screw, "16", 3}};
    for (const auto& [goods, formula, n] : bom)
        b.insert(QStringLiteral("tPRMProdTab"), {{"id_product_bas", table},
                                                 {"numPP", n},
                                                 {"id_tovar", goods},
                                                 {"kolvoSTR", QString::fromLatin1(formula)},
                                                 {"tochnost", -2}});
    const int order =
        b.productionOrder(QDateTime::currentDateTime().addSecs(-1800), shop.sklad, shop.shop,
                          {{"id_proect", shop.project}, {"state", 1}, {"koment", QStringLiteral("Кафе")}});
    QList<int> lines;
    for (const auto& [a, w, kolvo] : {std::tuple{1200, 800, 2.0}, std::tuple{1000, 600, 1.0}}) {
        const int line =
            b.orderItem(order, table, QStringLiteral("Стол обеденный"), kolvo,
                        {{"id_type_cena", shop.retail}, {"str_dop_info", QStringLiteral("%1 x %2 | ").arg(a).arg(w)}});
        b.insert(QStringLiteral("tZnPerAADoc"), {{"id_produkt", line}, {"id_perem", length}, {"znach", double(a)}});
        b.insert(QStringLiteral("tZnPerAADoc"), {{"id_produkt", line}, {"id_perem", width}, {"znach", double(w)}});
        lines << line;
    }
    production::calculateLines(lines, db::current());
    return order;
}

// A working window of the main window as the user sees it, title bar
// included, at a size that shows it whole.
bool shootChild(shell::THeardForm& main, QWidget* child, const QString& path, QSize size = {800, 500}) {
    if (!child) {
        std::fprintf(stderr, "no window for %s\n", qPrintable(path));
        return false;
    }
    settle();
    QWidget* frame = child;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(child->parentWidget()))
        frame = sub;
    // Never narrower than the window can be laid out: a cut window would
    // hide its fields.
    frame->resize(size.expandedTo(frame->minimumSizeHint()));
    const bool ok = save(frame, path);
    main.mdiArea()->closeAllSubWindows();
    settle();
    return ok;
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ui::Application app(argc, argv);
    ui::setupProgramEnvironment(app, QStringLiteral("Lorvane"));
    shell::installShellMessageService();
    if (argc < 2) {
        std::fprintf(stderr, "usage: lv_manual_shots <folder>\n");
        return 2;
    }
    // "--seed <database>": the same small shop written into another database
    // (a file, or a server's as "postgresql|host|port|name|user"), to try the
    // programs on.
    if (QString::fromLocal8Bit(argv[1]) == QLatin1String("--seed") && argc > 2) {
        db::openShared(db::Location::fromText(QString::fromLocal8Bit(argv[2])), db::OpenMode::Shared);
        gUser = TUser{};
        gRightsPost = gRightsReal = TRights{true, true, true, true, true, true};
        gLoginOK = true;
        Shop shop;
        return 0;
    }
    const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + QLatin1Char('/');
    QDir().mkpath(out);

    QTemporaryDir folder;
    PathApl = folder.path() + QLatin1Char('/');
    const QString dbFile = PathApl + QStringLiteral("Base/basesklad.db");
    QDir().mkpath(PathApl + QStringLiteral("Base"));
    content::createDeliveredDatabase(dbFile);
    db::openShared(dbFile, db::OpenMode::Shared);
    gUser = TUser{}; // the built-in administrator
    gRightsPost = gRightsReal = gRightsSakaz = TRights{true, true, true, true, true, true};
    gLoginOK = true;

    Shop shop;

    shell::registerWindows();
    refbooks::registerWindows();
    documents::registerWindows();
    production::registerWindows();
    reports::registerWindows();

    bool ok = true;
    {
        shell::THeardForm main;
        main.resize(1100, 720);
        main.show();
        settle();
        ok &= save(&main, out + QStringLiteral("main.png"));
        gSelGroupID_Tov = shop.group; // the book opens at the group worked in last
        ok &= shootChild(main, shell::gOpenSpr(spr::Tovar, shell::mode::Browse, nullptr, 0),
                         out + QStringLiteral("goods.png"));
        ok &= shootChild(main, shell::gOpenDoc(form::DocPostTMC, shop.receipt, {}, 0, 0),
                         out + QStringLiteral("receipt.png"));
        ok &=
            shootChild(main, shell::gOpenDoc(form::DocRealTMC, shop.sale, {}, 0, 0), out + QStringLiteral("sale.png"));
        gDateFirst = QDateTime(QDate::currentDate().addMonths(-2), QTime(0, 0));
        gDateEnd = QDateTime(QDate::currentDate().addDays(1), QTime(0, 0));
        gSelectGurnal = 0x3FFF;
        ok &= shootChild(main, shell::gOpenSpr(spr::Gurnal, shell::mode::Browse, nullptr, 0),
                         out + QStringLiteral("journal.png"));
        ok &= shootChild(main, shell::gOpenDoc(form::DOCZakPro, tableOrder(shop), {}, 0, 0),
                         out + QStringLiteral("production.png"));
    }
    {
        // The exchange window on the month's sales, the sale ticked.
        gModeExpFile = 2;
        gExpInp = 0;
        // A shop's exchange folder, not the temporary folder this program
        // works in: the picture shows what a user would see.
        gExportDir = QStringLiteral("/home/magazin/Обмен/");
        gBegPerRealExp = QDateTime(QDate::currentDate().addMonths(-1), QTime(0, 0));
        gEndPerRealExp = QDateTime(QDate::currentDate(), QTime(0, 0));
        exchange::TfrmExpImp w;
        w.show();
        settle();
        if (w.TabDoc->rows()->rowCount() > 0)
            w.TabDocCellClick(0, 0);
        ok &= save(&w, out + QStringLiteral("exchange.png"));
    }
    {
        // The till after two scans with a keyboard scanner.
        cashdesk::installFiscalPrinting(std::make_unique<fiscal::DeskPrinting>(fiscal::installFiscalDesk()));
        cashdesk::TfrmKassa till;
        // The workstation's settings as a keyboard scanner needs them (the
        // window has read its settings file by now).
        gTypeSkanerShtrih = 2;
        kSelSearch = 2;
        // Fiscal printing on: the status bar shows the register's state.
        gAutoKassa = 1;
        till.resize(1000, 640);
        till.show();
        settle();
        for (const QString& code : {QStringLiteral("4600000000010"), QStringLiteral("4600000000012")}) {
            till.searchEdit()->setText(code);
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(till.searchEdit(), &enter);
            settle();
        }
        ok &= save(&till, out + QStringLiteral("till.png"));
        cashdesk::installFiscalPrinting(nullptr);
        fiscal::installFiscalDesk(std::shared_ptr<fiscal::FiscalDesk>());
    }
    db::closeShared();
    return ok ? 0 : 1;
}

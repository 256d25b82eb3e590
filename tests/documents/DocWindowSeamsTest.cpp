// The window base under the two other line stores, through small windows
// written the way the money documents and the purchase order will be: a
// document that is its header, and one whose lines go straight into the line
// table. And the scanner's port, which closes with the window that opened it.
#include "core/serial/ScanPort.h"
#include "documents/UnitDocPstTMC.h"
#include "tests/documents/DocWindowTestKit.h"
#include "tests/fixtures/PtyPair.h"

#include <QFormLayout>
#include <QGridLayout>

namespace lv::test {
namespace {

using documents::TfrmDocWindow;

// A bank statement line: counterparty, project, a sum and a direction.
class TestBankLine : public TfrmDocWindow {
public:
    // The record made from the bank statement's specification is handed over to the base window.
    // The sum is this window's own field, placed in the base's header grid beside the reference
    // fields the base provides.
    TestBankLine() : TfrmDocWindow(std::make_unique<DocumentRecord>(docSpec(kind::VipBank))) {
        summa = new QLineEdit(this);
        summa->setObjectName(QStringLiteral("leSumma"));
        headerGrid()->addWidget(summa, headerRow(), 0);
        watch(summa);
    }
    QLineEdit* summa;

protected:
    // No query and no columns mean a document without lines. The test below expects the base to
    // hide both the grid and the button that adds lines.
    QString gridSql() const override { return {}; }
    std::vector<ui::QueryRowsModel::Column> gridColumns() const override { return {}; }
    QString addGoods(int) override { return {}; }
    void showHeader() override { summa->setText(formatNumber(record().value("summadoc").toDouble())); }
    // An empty string accepts the header, any other text is the refusal shown to the user. The sum
    // is parsed before the record is touched, so "abc" leaves the record as it was, while "1
    // 500,25" becomes 1500.25.
    QString readHeader() override {
        bool ok = false;
        const double v = parseNumber(summa->text(), &ok);
        if (!ok)
            return QStringLiteral("Сумма должна быть числом!");
        record().setValue(QStringLiteral("summadoc"), v);
        record().setValue(QStringLiteral("typeDoc"), 0);
        return {};
    }
};

// A purchase order: goods and quantities written straight into tTabSakPost.
class TestPurchaseOrder : public TfrmDocWindow {
public:
    TestPurchaseOrder() : TfrmDocWindow(std::make_unique<DocumentRecord>(docSpec(kind::SakPost))) {}

protected:
    // The lines are found by the document's ID, so they can show up only once the document itself
    // is stored. The LEFT JOIN keeps a line even when its goods row is missing, and ordering by ID
    // keeps the rows in place when the grid is read again.
    QString gridSql() const override {
        return QStringLiteral("SELECT T1.ID as idStr, tTovar.Name as TovarName, T1.kolvo FROM tTabSakPost T1 LEFT JOIN "
                              "tTovar ON T1.id_tovar=tTovar.ID WHERE T1.id_doc=%1 ORDER BY T1.ID")
            .arg(record().id());
    }
    std::vector<ui::QueryRowsModel::Column> gridColumns() const override {
        return {{QStringLiteral("idStr"), {}, 0, {}, true},
                {QStringLiteral("TovarName"), QStringLiteral("Наименование товара"), 30},
                {QStringLiteral("kolvo"), QStringLiteral("Кол-во"), 9, QStringLiteral("#0.000")}};
    }
    // Writes the line with quantity 1 straight away; the user then corrects the quantity in the
    // grid.
    QString addGoods(int goods) override {
        record().addLine({{"id_tovar", goods}, {"id_okei", 0}, {"kolvo", 1.0}});
        return {};
    }
    bool editableField(const QString& f) const override { return f == QLatin1String("kolvo"); }
    // The field name can be ignored because editableField lets nothing but kolvo be edited.
    QString commitCell(int key, const QString&, double v) override {
        record().updateLine(key, {{"kolvo", v}});
        return {};
    }
};

class DocWindowSeamsTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        // Registered under the real form kind, so openDoc reaches the small window by the same
        // route as a real document window. The requested ID goes to LoadDoc, where -1 starts a new
        // document.
        shell::registerFormKind(form::DocVipBank, [](const shell::FormRequest& r) -> QWidget* {
            auto* w = new TestBankLine;
            w->LoadDoc(r.id);
            return w;
        });
        shell::registerFormKind(form::DocSakPost, [](const shell::FormRequest& r) -> QWidget* {
            auto* w = new TestPurchaseOrder;
            w->LoadDoc(r.id);
            return w;
        });
    }
};

TEST_F(DocWindowSeamsTest, ADocumentThatIsItsHeader) {
    auto* w = openDoc<TestBankLine>(form::DocVipBank, -1);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Выписка банка (новый)"));
    EXPECT_FALSE(w->TabDoc()->isVisible());
    EXPECT_FALSE(w->btnAddSTR()->isVisible());
    // The counterparty comes from the user defaults that the base fixture stores.
    EXPECT_EQ(w->refEdit("id_kontra")->tag(), supplier);
    w->summa->setText(QStringLiteral("abc"));
    // QLineEdit emits textEdited for typing but not for setText, so the signal is sent by hand to
    // stand for the user's input.
    emit w->summa->textEdited(w->summa->text());
    // The text returned by readHeader stops the save: it is shown to the user and no row is
    // written.
    EXPECT_FALSE(w->btnSaveClick());
    EXPECT_EQ(hook.last(), QStringLiteral("Сумма должна быть числом!"));
    EXPECT_EQ(rowCount("tDocVipBank"), 0);
    w->summa->setText(QStringLiteral("1 500,25"));
    w->btnProvesty()->click(); // saved first, then posted
    const int id = w->record().id();
    ASSERT_GT(id, 0);
    EXPECT_DOUBLE_EQ(db::scalar(QStringLiteral("SELECT summadoc FROM tDocVipBank WHERE ID=%1").arg(id)).toDouble(),
                     1500.25);
    // Posting leaves one row in the money register, found by document kind and ID together.
    EXPECT_EQ(rowCount("tRegDvigBabos", QStringLiteral("kod_vid_doc=6 AND id_doc=%1").arg(id)), 1);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Выписка банка"));
}

TEST_F(DocWindowSeamsTest, LinesStraightIntoTheLineTableSaveTheDocumentFirst) {
    auto* w = openDoc<TestPurchaseOrder>(form::DocSakPost, -1);
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->btnProvesty()->isVisible()); // never posted
    key(w->TabDoc(), Qt::Key_Insert);
    chooseInPicker(kNames[0]);
    const int id = w->record().id();
    // The line table refers to its document by id_doc, so choosing the first goods has to store
    // the new document before the line. No save button was pressed.
    ASSERT_GT(id, 0);
    EXPECT_EQ(rowCount("tTabSakPost", QStringLiteral("id_doc=%1").arg(id)), 1);
    key(w->TabDoc(), Qt::Key_Return);
    typeIntoCell(w, QStringLiteral("12"));
    // Read from the database rather than the grid: commitCell has written the new quantity
    // although the document was not saved again.
    EXPECT_DOUBLE_EQ(db::scalar(QStringLiteral("SELECT kolvo FROM tTabSakPost WHERE id_doc=%1").arg(id)).toDouble(),
                     12);
    // Lines are stored as they change: closing asks nothing for them.
    w->btnCancelClick();
    settle();
    EXPECT_TRUE(hook.shown().empty()) << hook.texts().join('|').toStdString();
    EXPECT_EQ(rowCount("tTabSakPost"), 1);
}

TEST_F(DocWindowSeamsTest, TheScannerPortClosesWithTheWindowThatOpenedIt) {
    PtyPair pty;
    // The test plays the scanner through a pseudo-terminal pair. Where that pair cannot be made
    // the test is skipped, not failed.
    if (!pty.ready())
        GTEST_SKIP() << "socat is not available";
    auto* w = openDoc<documents::TfrmDocPostTMC>(form::DocPostTMC, -1);
    w->fastSearch()->barcodeButton()->click();
    // The serial scanner configured for the workstation is this pseudo-terminal.
    ASSERT_TRUE(OpenScanPort(w->fastSearch()->scanTimer(), pty.port()));
    // The fixture numbers its barcodes from 1, so the code ending in 2 belongs to the second
    // goods, kNames[1]. The carriage return ends the code.
    pty.send("4600000000002\r");
    // The bytes arrive through the port while events are served, so the line appears some time
    // after the send and has to be waited for.
    ASSERT_TRUE(waitUntil([&] { return w->TabDoc()->rows()->rowCount() == 1; }));
    EXPECT_EQ(w->TabDoc()->rows()->value(0, "TovarName").toString(), kNames[1]);

    // The scanned line is not saved, so closing asks about it; "No" lets the window go.
    hook.answer(MsgResult::No);
    w->btnCancelClick();
    settle();
    // The port's state is global and would outlive the window, so closing the window has to
    // release it.
    EXPECT_FALSE(gScanPortOpen);
}

} // namespace
} // namespace lv::test

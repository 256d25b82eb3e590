// The lines' side of a document window: the add-line and delete buttons, the
// quick search, the goods and made-product pickers and the multiple choice
// taken over as lines.
#include "documents/DocWindow.h"

#include "core/db/DbError.h"
#include "core/kinds/Kinds.h"
#include "core/util/Format.h"
#include "core/util/Messages.h"
#include "documents/DocParts.h"
#include "documents/FastSearch.h"
#include "platform/FormParts.h"
#include "platform/SplitButton.h"
#include "refbooks/SprSelect.h"
#include "shell/Dispatch.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace lv::documents {

void TfrmDocWindow::buildLines() {
    auto* lay = static_cast<QVBoxLayout*>(layout());
    m_lineTools = new QHBoxLayout;
    m_btnAdd = new ui::SplitButton(QStringLiteral("Добавить"), this);
    m_btnAdd->setObjectName(QStringLiteral("btnAddSTR"));
    m_btnAdd->setHintPrefix(QStringLiteral("Добавить: "));
    if (entry().madeProductLines) {
        m_btnAdd->addItem(QStringLiteral("Продукция"), [this] { N_AddProdClick(); });
    } else {
        m_btnAdd->addItem(QStringLiteral("Товар"), [this] { N_one_tovClick(); });
        m_btnAdd->addItem(QStringLiteral("Подбор товара"), [this] { N_multy_tovClick(); });
    }
    m_btnDelStr = ui::toolButton(QStringLiteral("btnDelStr"), QStringLiteral("Удалить строку"),
                                 QStyle::SP_DialogDiscardButton, this, true);
    connect(m_btnDelStr, &QToolButton::clicked, this, &TfrmDocWindow::btnDelStrClick);
    m_search = new FastSearch(this);
    m_search->setDateSource([this] { return m_record->date(); });
    connect(m_search, &FastSearch::addRequested, this, [this](int id, int kind, const QString&) {
        m_replaceKey = 0;
        takeLine(id, kind == 1);
    });
    m_lineTools->addWidget(m_btnAdd);
    m_lineTools->addWidget(m_btnDelStr);
    auto* tail = new QHBoxLayout;
    tail->addStretch();
    tail->addWidget(m_search->codeButton());
    tail->addWidget(m_search->articleButton());
    tail->addWidget(m_search->barcodeButton());
    auto* row = new QHBoxLayout;
    row->addLayout(m_lineTools);
    row->addLayout(tail, 1);
    lay->addLayout(row);
    lay->addWidget(m_search);

    m_lines = new DocLines(*m_record, *this, this);
    ui::DataGrid* grid = m_lines->grid();
    lay->addWidget(grid, 1);
    if (!entry().hasLines()) {
        // A money document is its header: no lines, no line tools.
        for (QWidget* w : std::initializer_list<QWidget*>{m_btnAdd, m_btnDelStr, m_search->codeButton(),
                                                          m_search->articleButton(), m_search->barcodeButton(), grid})
            w->hide();
        lay->addStretch();
    }
    if (entry().madeProductLines)
        // Made products come from their list only: the quick search finds goods.
        for (QWidget* w : std::initializer_list<QWidget*>{m_search->codeButton(), m_search->articleButton(),
                                                          m_search->barcodeButton()})
            w->hide();

    m_strNom = new QLineEdit(this);
    m_strNom->setObjectName(QStringLiteral("StrNomEdit"));
    m_strNom->hide();

    QAction* add = m_actionMenu->addAction(QStringLiteral("Добавить строку"));
    add->setObjectName(QStringLiteral("N_AddStr"));
    connect(add, &QAction::triggered, m_btnAdd, &ui::SplitButton::runCurrent);
    QAction* edit = m_actionMenu->addAction(QStringLiteral("Изменить строку"));
    edit->setObjectName(QStringLiteral("N_EditStr"));
    connect(edit, &QAction::triggered, m_lines, &DocLines::editCurrent);
    QAction* del = m_actionMenu->addAction(QStringLiteral("Удалить строку"));
    del->setObjectName(QStringLiteral("N_DelStr"));
    connect(del, &QAction::triggered, m_lines, &DocLines::deleteCurrent);
}

void TfrmDocWindow::addLineAsked() {
    m_btnAdd->runCurrent();
}

void TfrmDocWindow::pickOtherGoods(int key) {
    m_replaceKey = key;
    askGoods(shell::mode::SelectOne);
}

void TfrmDocWindow::N_one_tovClick() {
    m_replaceKey = 0;
    askGoods(shell::mode::SelectOne);
}

void TfrmDocWindow::N_multy_tovClick() {
    m_replaceKey = 0;
    selectionContext(refbooks::gSelContext);
    askGoods(shell::mode::SelectMany);
}

void TfrmDocWindow::acceptMadeProducts() {
    m_btnAdd->addItem(QStringLiteral("Продукция"), [this] { N_AddProdClick(); });
    m_search->setProducedItemsAccepted(true);
    m_lines->markMadeProducts();
    // The remembered item may be the one just added.
    readIniModes();
}

void TfrmDocWindow::N_AddProdClick() {
    if (m_record->isReadOnly())
        return;
    m_replaceKey = 0;
    // The list of made products reads the document's date from the hint.
    m_strNom->setToolTip(formatDateTime(m_record->date()));
    refbooks::onSelection(m_strNom, [this](int tag, const QString&) {
        refbooks::detachSelection(m_strNom);
        m_strNom->clear();
        takeLine(tag, true);
    });
    if (!refbooks::askForSelection(m_strNom, spr::Product, shell::mode::SelectOne))
        refbooks::detachSelection(m_strNom);
}

void TfrmDocWindow::askGoods(int mode) {
    if (m_record->isReadOnly())
        return;
    // A line is goods, never a goods group (a filter of the window may have
    // asked for one before).
    refbooks::setAllowGroups(this, false);
    refbooks::onSelection(m_strNom, [this](int tag, const QString& text) { NomChange(tag, text); });
    if (!refbooks::askForSelection(m_strNom, spr::Tovar, mode))
        refbooks::detachSelection(m_strNom);
}

void TfrmDocWindow::selectionContext(refbooks::TSelContext& c) const {
    c = refbooks::TSelContext{};
    c.IdTypeCena = m_record->refId(QStringLiteral("id_typeCena"));
    c.UseNds = m_record->vatMode();
    c.NdsInSumma = m_record->value(QStringLiteral("ndsInSumma")).toInt();
    c.DateCena = m_record->date();
    c.ModeDop = entry().kind;
}

void TfrmDocWindow::NomChange(int tag, const QString& text) {
    if (text == refbooks::kMultySelect) {
        AddMultyTOV(tag);
        return;
    }
    refbooks::detachSelection(m_strNom);
    m_strNom->clear();
    takeLine(tag, false);
}

void TfrmDocWindow::takeLine(int id, bool product) {
    if (id <= 0 || m_record->isReadOnly())
        return;
    const int key = product ? 0 : m_replaceKey;
    m_replaceKey = 0;
    if (!ensureStored())
        return;
    QString refusal;
    try {
        refusal = product ? addProduct(id) : key > 0 ? replaceGoods(key, id) : addGoods(id);
    } catch (const db::DbError& e) {
        refusal = e.text();
    }
    if (!refusal.isEmpty())
        ShowMessage(refusal);
    refreshTab();
    // The new line is the current one, on its first editable cell, and the
    // grid has the focus: Enter edits it at once.
    if (key <= 0)
        m_lines->focusLastLine();
    updateCaption();
}

bool TfrmDocWindow::ensureStored() {
    // Lines written straight into the line table need the document's row:
    // a new document is saved before its first line.
    if (entry().lines != LineStore::Direct || !m_record->isNew())
        return true;
    if (btnSaveClick() && !m_record->isNew())
        return true;
    ShowMessage(doctext::kSaveFailed);
    return false;
}

void TfrmDocWindow::AddMultyTOV(int code) {
    if (!ensureStored()) {
        refbooks::finishSelection(m_strNom, code);
        return;
    }
    // The rows of the picker's selection become lines of the document,
    // written by the record.
    const QString dropped = dropRefusedSelection(code);
    static const QStringList fromSelection{
        QStringLiteral("id_tovar"),  QStringLiteral("kolvo"),    QStringLiteral("cena"),   QStringLiteral("summa"),
        QStringLiteral("ndsStavka"), QStringLiteral("ndsSumma"), QStringLiteral("vid_tov")};
    QStringList columns;
    QStringList values;
    for (const QString& c : entry().lineColumns) {
        if (!fromSelection.contains(c))
            continue;
        columns << c;
        values << (c == QLatin1String("id_tovar") ? QStringLiteral("T1.id_element") : QStringLiteral("T1.") + c);
    }
    selectionColumns(columns, values);
    m_record->takeSelection(code, columns, values);
    refbooks::finishSelection(m_strNom, code);
    refreshTab();
    updateCaption();
    if (!dropped.isEmpty())
        ShowMessage(dropped);
}

} // namespace lv::documents

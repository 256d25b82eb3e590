/*
 * Leads the user from choosing a mode to a set of column numbers, then cuts the grid into import
 * rows by them. The state is a step counter: -1 is idle, 0 awaits the start row, p + 1 awaits the
 * column of parameter p, and one past the last parameter is the final step. Clicks and skips go
 * through advance, which moves on by await; choose calls await directly to jump. The parameter
 * lists, prompts and colours are matched by position with the goodsPar and receiptPar enums, so
 * their orders must change together.
 */
#include "exchange/ImportWizard.h"

#include "core/util/IniFile.h"

namespace lv::exchange {

namespace {

const QString kLoadSection = QStringLiteral("ParamLoad");
const QString kChooseMode = QStringLiteral("-> Выберите режим импорта (что импортировать??\?)...");
const QString kFirstRow = QStringLiteral("-> Укажите первую строку с информацией ...");
const QString kFinal = QStringLiteral("-> Для начала импорта нажмите кнопку ИМПОРТИРОВАТЬ ...");

// BBGGRR, as the colours were written.
QColor bgr(unsigned v) {
    // The lowest byte is red: 0xF0CAA6 gives red 0xA6, green 0xCA, blue 0xF0.
    return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF));
}

} // namespace

// The length of this list also sets how many columns the wizard keeps: 12 for goods, 5 for a
// receipt.
QStringList importParams(int mode) {
    if (mode == ModeReceipt)
        return {QStringLiteral("Наименование"), QStringLiteral("Артикул"), QStringLiteral("Штрихкод"),
                QStringLiteral("Количество"), QStringLiteral("Цена поступления")};
    return {QStringLiteral("Наименование"),     QStringLiteral("Ед.измерения"),    QStringLiteral("Артикул"),
            QStringLiteral("Группа"),           QStringLiteral("Свойство_1"),      QStringLiteral("Свойство_2"),
            QStringLiteral("Свойство_3"),       QStringLiteral("Производитель"),   QStringLiteral("Комментарий"),
            QStringLiteral("Цена поступления"), QStringLiteral("Цена реализации"), QStringLiteral("Штрихкод")};
}

QString modeCaption(int mode) {
    return mode == ModeReceipt ? QStringLiteral("Поступление ТМЦ") : QStringLiteral("Номенклатура");
}

QStringList searchChoices(int mode) {
    return {QStringLiteral("По наименованию"), QStringLiteral("По артикулу"),
            mode == ModeReceipt ? QStringLiteral("По штрихкоду") : QStringLiteral("Наименование + Артикул")};
}

QColor startRowColor() {
    return bgr(0xC0DCC0);
}

QColor paramColor(int index) {
    static const unsigned colours[] = {0xF0CAA6, 0xF0CACE, 0xF0CAF6, 0xF0CB1E, 0x00FF00, 0x00FED8,
                                       0x807FEC, 0x808014, 0x00FFFF, 0x007FE2, 0xFFFF0A, 0x008050};
    // The bound equals the table's length; a receipt uses just the first five colours.
    return index >= 0 && index < 12 ? bgr(colours[index]) : QColor();
}

ImportWizard::ImportWizard() {
    setMode(ModeGoods);
    m_prompt = kChooseMode;
}

void ImportWizard::setMode(int mode) {
    // A value other than ModeReceipt falls back to goods. Earlier assignments are dropped, as the
    // same position means another parameter in the other mode.
    m_mode = mode == ModeReceipt ? ModeReceipt : ModeGoods;
    m_columns.assign(static_cast<size_t>(importParams(m_mode).size()), 0);
}

void ImportWizard::start(int mode) {
    if (mode != m_mode)
        setMode(mode);
    // Needed when the mode is unchanged, since setMode was then not called. The start row keeps
    // its old value until the first click replaces it.
    m_columns.assign(m_columns.size(), 0);
    m_step = 0;
    m_shownParam = 0;
    m_prompt = kFirstRow;
    m_promptBlue = true;
    m_skipEnabled = false;
    m_importEnabled = false;
}

void ImportWizard::stop() {
    // Columns and start row are kept, so the grid keeps its colours after a stop.
    m_step = -1;
    m_skipEnabled = false;
    m_prompt = kChooseMode;
    m_promptBlue = true;
}

int ImportWizard::column(int param) const {
    return param >= 0 && param < static_cast<int>(m_columns.size()) ? m_columns[static_cast<size_t>(param)] : 0;
}

QString ImportWizard::promptFor(int param) const {
    static const QStringList goods = {QStringLiteral("-> Укажите колонку с НАИМЕНОВАНИЕМ номенклатуры ..."),
                                      QStringLiteral("-> Укажите колонку с ЕДИНИЦЕЙ ИЗМЕРЕНИЯ ..."),
                                      QStringLiteral("-> Укажите колонку с АРТИКУЛОМ ..."),
                                      QStringLiteral("-> Укажите колонку с Наименованием ГРУППЫ товара ..."),
                                      QStringLiteral("-> Укажите колонку с Наименованием СВОЙСТВА_1 ..."),
                                      QStringLiteral("-> Укажите колонку с Наименованием СВОЙСТВА_2 ..."),
                                      QStringLiteral("-> Укажите колонку с Наименованием СВОЙСТВА_3 ..."),
                                      QStringLiteral("-> Укажите колонку с Наименованием ПРОИЗВОДИТЕЛЯ ..."),
                                      QStringLiteral("-> Укажите колонку с КОММЕНТАРИЕМ ..."),
                                      QStringLiteral("-> Укажите колонку с ЦЕНОЙ ПОСТУПЛЕНИЯ ..."),
                                      QStringLiteral("-> Укажите колонку с ЦЕНОЙ РЕАЛИЗАЦИИ ..."),
                                      QStringLiteral("-> Укажите колонку с ШТРИХКОДОМ ...")};
    static const QStringList receipt = {QStringLiteral("-> Укажите колонку с НАИМЕНОВАНИЕМ номенклатуры ..."),
                                        QStringLiteral("-> Укажите колонку с АРТИКУЛОМ ..."),
                                        QStringLiteral("-> Укажите колонку с ШТРИХКОДОМ ..."),
                                        QStringLiteral("-> Укажите колонку с КОЛИЧЕСТВОМ ..."),
                                        QStringLiteral("-> Укажите колонку с ЦЕНОЙ ПОСТУПЛЕНИЯ ...")};
    const QStringList& list = m_mode == ModeReceipt ? receipt : goods;
    // A position past the last parameter means that nothing is left to assign, so the final prompt
    // is given.
    return param < list.size() ? list.at(param) : kFinal;
}

void ImportWizard::assign(int param, int column) {
    if (param >= 0 && param < static_cast<int>(m_columns.size()))
        m_columns[static_cast<size_t>(param)] = column;
}

// Goods need a name and a unit, a receipt line its name, quantity and price;
// the rest may be skipped. The prompt of a parameter that may be skipped is
// black, of one that may not blue.
bool ImportWizard::skippable(int param) const {
    // The upper bound matters at the final step, where await passes param equal to Count and
    // skipping must be off.
    if (m_mode == ModeGoods)
        return param >= goodsPar::Article && param < goodsPar::Count;
    return param == receiptPar::Article || param == receiptPar::Barcode;
}

void ImportWizard::await(int param) {
    // After the last goods parameter, param is 12 and the step 13, which click and skip both
    // refuse.
    m_step = param + 1;
    m_prompt = promptFor(param);
    m_skipEnabled = skippable(param);
    m_promptBlue = !m_skipEnabled;
}

// The step after parameter (step - 1) got its column or was skipped.
void ImportWizard::advance() {
    const int param = m_step - 1;
    m_shownParam = param;
    await(param + 1);
    if (m_mode == ModeGoods ? param == goodsPar::Name : param == receiptPar::Price)
        m_importEnabled = true;
}

bool ImportWizard::choose(int param) {
    // Step 0 is refused because the start row must come first. The final step is allowed, so a
    // column can be corrected after the walk or after loading a file.
    if (!active() || m_step < 1 || param < 0 || param >= static_cast<int>(m_columns.size()))
        return false;
    m_shownParam = param;
    await(param);
    return true;
}

bool ImportWizard::click(int row, int column) {
    if (!active() || row < 1)
        return false;
    // The first click gives only the row; its column is ignored.
    if (m_step == 0) {
        m_startRow = row;
        m_step = 1;
        m_prompt = promptFor(0);
        return true;
    }
    if (m_step > static_cast<int>(m_columns.size()))
        return false;
    // Step 1 awaits parameter 0, and columns are stored from 1: a click in grid column 2 at step 1
    // stores 3 for the name, then step 2 asks for the next parameter.
    assign(m_step - 1, column + 1);
    advance();
    return true;
}

bool ImportWizard::skip() {
    if (!canSkip() || m_step < 1 || m_step > static_cast<int>(m_columns.size()))
        return false;
    // Nothing is assigned here, so a column given earlier, for example before going back with
    // choose, survives the skip.
    advance();
    return true;
}

QColor ImportWizard::cellColor(int row, int column) const {
    if (row < 1)
        return {};
    // Tested before the columns, so the start row has one colour across its whole width.
    if (row == m_startRow && m_startRow > 0)
        return startRowColor();
    if (m_startRow < 1 || row < m_startRow)
        return {};
    // If two parameters share a column, the one earlier in the order gives the colour.
    for (size_t p = 0; p < m_columns.size(); ++p)
        if (m_columns[p] == column + 1)
            return paramColor(static_cast<int>(p));
    return {};
}

int ImportWizard::keyParam() const {
    if (m_searchMode == SearchName)
        return goodsPar::Name; // the same position in both modes
    // Goods searched by name and article together also take the article as key, so an empty
    // article ends the rows in that mode.
    if (m_mode == ModeGoods)
        return goodsPar::Article;
    return m_searchMode == SearchArticle ? receiptPar::Article : receiptPar::Barcode;
}

std::vector<ImportRow> ImportWizard::collectRows(const SheetTable& grid) const {
    std::vector<ImportRow> out;
    const int key = column(keyParam()) - 1;
    // Without a column for the key or a start row there is no telling where the data ends, so
    // nothing is collected.
    if (key < 0 || m_startRow < 1)
        return out;
    for (int r = m_startRow; r < grid.rowCount(); ++r) {
        // A cell of blanks counts as empty. With start row 3 and the key blank in row 6, rows 3, 4
        // and 5 are taken, and anything below the gap is left out.
        if (grid.cell(r, key).trimmed().isEmpty())
            break;
        ImportRow row;
        // Unassigned parameters still add an empty text, so each row has one entry per parameter
        // and the enum positions stay valid. Texts are passed on untrimmed.
        for (int col : m_columns)
            row << (col > 0 ? grid.cell(r, col - 1) : QString());
        out.push_back(row);
    }
    return out;
}

bool ImportWizard::saveAssignment(const QString& path) const {
    IniFile ini(path);
    // Neither the mode nor the search choice is written, so the file has to be loaded under the
    // mode it was saved in.
    ini.writeInteger(kLoadSection, QStringLiteral("NumStr"), m_startRow);
    for (size_t i = 0; i < m_columns.size(); ++i)
        ini.writeInteger(kLoadSection, QStringLiteral("Par_%1").arg(i), m_columns[i]);
    return ini.save();
}

void ImportWizard::loadAssignment(const QString& path) {
    const IniFile ini(path);
    // Missing keys read as 0 and negative numbers are raised to 0, both meaning not assigned.
    m_startRow = std::max(0, ini.readInteger(kLoadSection, QStringLiteral("NumStr"), 0));
    for (size_t i = 0; i < m_columns.size(); ++i)
        m_columns[i] = std::max(0, ini.readInteger(kLoadSection, QStringLiteral("Par_%1").arg(i), 0));
    // One past the last parameter, 13 for goods and 6 for a receipt. It also makes the wizard
    // active, so choose works straight after loading.
    m_step = static_cast<int>(m_columns.size()) + 1;
    m_prompt = kFinal;
    m_promptBlue = true;
    m_skipEnabled = false;
    m_importEnabled = true;
}

} // namespace lv::exchange

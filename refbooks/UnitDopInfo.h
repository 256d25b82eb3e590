#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace lv::refbooks {

// "Инструкция": the instruction text and standard number of one goods item
// (tTovar.note_work, psNum), and their label of 58x30 or 58x40 mm. The text
// turns red while it has more lines than the label holds; the label prints
// the text in the window, saved or not. Modal, opened from the goods card.
class TfrmDopInfo : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDopInfo(QWidget* parent = nullptr);

    void LoadElement(int goodsId);
    void btnSaveClick();
    void btnPrintClick();

    // Lines of the label format chosen: 13 for "58x30", 15 for "58x40".
    int lineLimit() const;
    // The text's lines as printed: at most the label's.
    QStringList printedLines() const;

    QPlainTextEdit* MemoTXT;
    QLineEdit* leNumRS;
    QComboBox* cbTypeRep;

private:
    void MemoTXTChange();

    int m_goodsId = 0;
};

} // namespace lv::refbooks

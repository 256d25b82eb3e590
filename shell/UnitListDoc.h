#pragma once

#include <QDialog>

namespace lv::ui {
class CheckList;
}

namespace lv::shell {

// "Список документов": which kinds of documents a journal lists. Ticked from
// a mask (SetMaskDoc); "Выбрать" packs the ticks into the mask (MaskDoc),
// the first kind in the highest bit, and ticking nothing selects returns to
// suppliers alone.
class TfrmListDoc : public QDialog {
    Q_OBJECT
public:
    explicit TfrmListDoc(QWidget* parent = nullptr);

    void SetMaskDoc(quint16 mask);
    quint16 MaskDoc() const { return m_mask; }
    ui::CheckList* list() const { return m_list; }

    void btnSelectAllClick();
    void btnUnSelectAllClick();
    void btnInverseClick();
    void btnSelectClick();

private:
    ui::CheckList* m_list;
    quint16 m_mask = 0;
};

} // namespace lv::shell

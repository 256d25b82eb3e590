#pragma once

#include <QDateTime>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;

namespace lv::documents {

// The quick entry of a document's lines: three toggles ("Быстрый поиск по
// коду", "... по артикулу", "Ввод штрихкода") and the panel PanFastSearch
// with the search text KAS_TXT, "Поиск", "Добавить" and what was found
// (stTovar, stOst, stRes). Enter searches, Ctrl+Enter adds; in barcode mode a
// serial scanner's codes arrive through TimerShtrih, a keyboard scanner's
// Enter searches and adds at once. The port it opens closes with it.
class FastSearch : public QWidget {
    Q_OBJECT
public:
    enum Mode { Off = -1, Code = 0, Article = 1, Barcode = 2 };

    explicit FastSearch(QWidget* parent = nullptr);
    ~FastSearch() override;

    // The date stock and reserve are shown for.
    void setDateSource(std::function<QDateTime()> date) { m_date = std::move(date); }
    // Produced items found by their barcode are added only where the
    // document takes them (the sale); elsewhere they are shown, not added.
    void setProducedItemsAccepted(bool accepted) { m_producedAccepted = accepted; }

    // The three toggles, for the window's tool row.
    QToolButton* codeButton() const { return m_toggles[Code]; }
    QToolButton* articleButton() const { return m_toggles[Article]; }
    QToolButton* barcodeButton() const { return m_toggles[Barcode]; }
    QLineEdit* searchEdit() const { return m_edit; }
    QTimer* scanTimer() const { return m_timer; }

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);

    // What the last search found: its ID (-1 none) and kind (0 goods, 1 produced item).
    int foundId() const { return m_foundId; }
    int foundKind() const { return m_foundKind; }

    static inline const QString kProducedRefused =
        QStringLiteral("Изделие производства нельзя добавить в этот документ!");

    void btnSearchClick();
    void btnAddFastSearchClick();
    void TimerShtrihTimer();

signals:
    // A found item to add to the document.
    void addRequested(int id, int kind, const QString& name);
    // The panel was shown or hidden.
    void visibilityChanged(bool shown);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void closeOwnPort();

    QToolButton* m_toggles[3];
    QLabel* m_label;
    QLineEdit* m_edit;
    QPushButton* m_btnSearch;
    QPushButton* m_btnAdd;
    QLabel* m_stTovar;
    QLabel* m_stOst;
    QLabel* m_stRes;
    QTimer* m_timer;
    Mode m_mode = Off;
    int m_foundId = -1;
    int m_foundKind = 0;
    QString m_foundName;
    bool m_producedAccepted = false;
    std::function<QDateTime()> m_date;
};

} // namespace lv::documents

#pragma once

#include <QMainWindow>

namespace lv::cashdesk {

// Till window of the cash-desk program.
class TfrmKassa : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmKassa(QWidget* parent = nullptr);
};

} // namespace lv::cashdesk

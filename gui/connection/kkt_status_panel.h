// The status row of the connection bar, shown while a device is connected:
// model, serial number, unsent documents and the power indicator.
#pragma once

#include <QWidget>

#include <cstdint>

#include "app/connection/connection_sequence.h"

class QLabel;

namespace ts::gui {

class KktStatusPanel : public QWidget {
    Q_OBJECT
public:
    explicit KktStatusPanel(QWidget* parent = nullptr);

    // Fills the row for a device just connected (power indicator green) and shows it.
    void showDevice(const app::DeviceIdentity& identity);
    void setOfdCount(int64_t count);
    // The power flag as the monitor reads it: true "⦿" green, false "○" red.
    void showPowerFlag(bool normal);

private:
    void setIndicatorColour(const QColor& colour);

    QLabel* modelLabel_;
    QLabel* serialLabel_;
    QLabel* ofdCountLabel_;
    QLabel* powerIndicator_;
};

}  // namespace ts::gui

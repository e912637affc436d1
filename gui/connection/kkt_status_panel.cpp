/*
 * Builds and updates the one-row panel showing the model, serial number, unsent-document count and
 * power indicator. The constructor lays out the labels and hides the panel while keeping its
 * space. showDevice fills the model, serial and count, turns the indicator green and shows the
 * row. setOfdCount changes only the count, and showPowerFlag switches the indicator's symbol,
 * colour and tooltip together.
 */
#include "gui/connection/kkt_status_panel.h"

#include <QHBoxLayout>
#include <QLabel>

#include "app/info_rows.h"
#include "gui/widgets/layout_helpers.h"
#include "gui/widgets/qt_text.h"
#include "gui/widgets/text_style.h"

namespace ts::gui {
namespace {

// Indicator colours shared by the constructor, showDevice and showPowerFlag: green for a normal
// flag, red for a failed one.
const QColor kGreen(0, 200, 0);
const QColor kRed(255, 0, 0);

// Gives each label an object name so it can be looked up by that name; the panel keeps no other
// handle than its own members.
QLabel* label(const char* text, const char* name) {
    auto* l = new QLabel(qs(text));
    l->setObjectName(name);
    return l;
}

}  // namespace

KktStatusPanel::KktStatusPanel(QWidget* parent) : QWidget(parent) {
    setObjectName("kktStatusPanel");
    auto* row = new QHBoxLayout(this);
    row->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setMargins(row, 0, 8);

    modelLabel_ = label("Orvek", "modelLabel");
    setBold(modelLabel_);
    serialLabel_ = label("SN: ...", "serialLabel");
    ofdCountLabel_ = label("ОФД: 0", "ofdCountLabel");
    powerIndicator_ = label("⦿", "powerIndicator");
    setPointSize(powerIndicator_, 14);
    setBold(powerIndicator_);
    // The indicator starts green and filled before any device is known; the panel is hidden until
    // showDevice runs anyway.
    setIndicatorColour(kGreen);
    powerIndicator_->setToolTip(qs("⦿: питание в норме (флаг = 1)\n○: был сбой питания (флаг = 0)"));
    // The symbol alone says nothing to a screen reader.
    powerIndicator_->setAccessibleName(qs("Питание"));

    row->addWidget(modelLabel_);
    row->addWidget(serialLabel_);
    row->addWidget(ofdCountLabel_);
    row->addWidget(new QLabel("|"));
    row->addWidget(powerIndicator_);

    // The row keeps its height while hidden, so the pages below do not
    // move when a device connects.
    QSizePolicy policy = sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    setSizePolicy(policy);
    hide();
}

void KktStatusPanel::showDevice(const app::DeviceIdentity& identity) {
    modelLabel_->setText(qs(identity.model));
    serialLabel_->setText(qs("SN: " + identity.serial));
    setOfdCount(identity.unsent);
    setIndicatorColour(kGreen);
    show();
}

// The wording comes from app::ofdCountLabelText; this only converts it to a QString.
void KktStatusPanel::setOfdCount(int64_t count) {
    ofdCountLabel_->setText(qs(app::ofdCountLabelText(count)));
}

void KktStatusPanel::showPowerFlag(bool normal) {
    // The tooltip set here replaces the two-symbol legend the constructor set, so after the first
    // call that legend is no longer shown.
    powerIndicator_->setText(qs(normal ? "⦿" : "○"));
    setIndicatorColour(normal ? kGreen : kRed);
    powerIndicator_->setToolTip(
        qs(normal ? "Питание в норме" : "ВНИМАНИЕ: Произошла перезагрузка ККТ!"));
}

void KktStatusPanel::setIndicatorColour(const QColor& colour) {
    setTextColour(powerIndicator_, colour);
}

}  // namespace ts::gui

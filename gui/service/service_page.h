// The controls of the "Сервис" page: the clock and operations groups over
// the two pages "Параметры" and "Клише", every combo with its item list,
// bound to the view model. The tab wires the handlers and keeps the state.
#pragma once

#include <map>
#include <utility>
#include <vector>

#include "app/service/service_operations.h"
#include "app/service/service_tables.h"
#include "app/service/service_view_model.h"

class QAbstractItemModel;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableView;
class QTabWidget;
class QWidget;

namespace ts::gui {

class FormBinder;

struct ServiceControls {
    // "Синхронизация времени"
    QLabel* kktTimeLabel = nullptr;
    QLineEdit* targetTimeEdit = nullptr;
    QCheckBox* autoSyncCheck = nullptr;
    QPushButton* syncTimeBtn = nullptr;
    // "Операции"
    std::vector<std::pair<QPushButton*, const app::ServiceOperation*>> oneClick;
    QPushButton* techResetBtn = nullptr;
    QPushButton* documentBtn = nullptr;       // "Документ №…"
    QPushButton* archiveExportBtn = nullptr;  // "Выгрузить архив ФН…"
    QPushButton* serviceActionButton = nullptr;

    QTabWidget* settingsTabs = nullptr;
    // "Параметры": the label of every label/control pair, the "Клиент:"
    // combo, "Баз. СНО:", and every other control whose change recalculates.
    std::map<app::ServiceLabel, QLabel*> labels;
    QComboBox* ofdClientCombo = nullptr;
    QComboBox* baseTaxCombo = nullptr;
    std::vector<QWidget*> recalcControls;

    // "Клише"
    QComboBox* clicheTypeCombo = nullptr;
    QTableView* clicheTable = nullptr;
    QGroupBox* clicheEditorGroup = nullptr;
    QLineEdit* clicheTextEdit = nullptr;
    QComboBox* clicheAlignCombo = nullptr;
    QComboBox* clicheFontCombo = nullptr;
    QComboBox* clicheUnderlineCombo = nullptr;
    QSpinBox* clicheWidthEdit = nullptr;
    QSpinBox* clicheHeightEdit = nullptr;
    QCheckBox* clicheInvertCheck = nullptr;
    QPushButton* applyClicheBtn = nullptr;
};

// Builds the page into `page`, binding the form to `model` through
// `serviceBinder` and the line editor to its TempClicheLine through
// `clicheBinder`; `clicheRows` is the cliche table's model.
ServiceControls buildServicePage(QWidget* page, app::ServiceViewModel& model, FormBinder& serviceBinder,
                                 FormBinder& clicheBinder, QAbstractItemModel* clicheRows);

}  // namespace ts::gui

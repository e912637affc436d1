/*
 * Builds the widgets of the service page, binds each editable control to a field of the view model
 * through the form binders, and returns the widget pointers the tab needs in a ServiceControls.
 * The page is a vertical scroll area holding the clock group and the operations group, with a tab
 * widget below them that carries the parameters page and the cliche page. The parameters page is
 * driven by a static table of groups of label/control pairs: parameterGroup places each pair in a
 * grid, and makeControl creates and binds the control according to its Kind. The cliche line
 * editor binds to the view model's TempClicheLine through a second binder with getter/setter
 * accessors, so it can be reset apart from the main form.
 */
#include "gui/service/service_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

#include "app/service/service_cliche.h"
#include "gui/widgets/accessible_names.h"
#include "gui/widgets/combo_items.h"
#include "gui/widgets/form_binder.h"
#include "gui/widgets/layout_helpers.h"
#include "gui/widgets/qt_text.h"
#include "gui/widgets/text_style.h"

namespace ts::gui {
namespace {

using app::ServiceLabel;
using app::ServiceViewModel;
using Items = std::vector<app::NV> app::ServiceComboItems::*;

// Creates an unparented label with the given caption at the given point size; the layout it is
// added to later adopts it.
QLabel* sizedLabel(const char* caption, int pointSize) {
    auto* label = new QLabel(qs(caption));
    setPointSize(label, pointSize);
    return label;
}

// Creates a combo filled from a name/value list through setComboItems; the tab's comboCode reads
// the current item's data back as the code.
QComboBox* comboOf(const std::vector<app::NV>& items) {
    auto* combo = new QComboBox;
    setComboItems(combo, items);
    return combo;
}

// A width limit of the layout, raised where the control's value would not be
// readable within it at the program's fonts.
void limitWidth(QWidget* w, int maxWidth, int needed) { w->setMaximumWidth(std::max(maxWidth, needed)); }

// What a number edit needs to show `digits` digits whole.
int numberWidth(const QSpinBox* edit, int digits) {
    // The advance of a string of `digits` zeros plus a fixed 12 pixels; with digits 3 it is the
    // width of "000" plus 12.
    return edit->fontMetrics().horizontalAdvance(QString(digits, '0')) + 12;
}

// A spin box without arrow buttons whose range spans all of int, so the edit adds no limit
// narrower than int to the value it shows.
QSpinBox* numberEdit() {
    auto* edit = new QSpinBox;
    edit->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    edit->setButtonSymbols(QAbstractSpinBox::NoButtons);
    return edit;
}

// One label/control pair of a "Параметры" group.
enum class Kind { Edit, Combo, Check, Number, Gap };
// One entry of a group table. Which member pointer is set depends on kind: text for Edit and
// Combo, flag for Check, number for Number, and none for Gap. makeControl dereferences only the
// pointer its kind uses.
struct Field {
    ServiceLabel label;
    Kind kind;
    std::string ServiceViewModel::*text = nullptr;  // Edit, Combo
    bool ServiceViewModel::*flag = nullptr;         // Check
    int64_t ServiceViewModel::*number = nullptr;    // Number
    Items items = nullptr;                          // a fixed list; none for "Баз. СНО:"
    // A lower bound in pixels; for combos it is raised further to the content's size hint.
    int minWidth = 0;
    int maxWidth = 0;      // 0: no limit
    int digits = 0;        // Number: the digits it must show whole
    const char* labelTip = nullptr;
    const char* controlTip = nullptr;
    const char* caption = nullptr;  // a check box's own caption
};

// A titled group box laid out as a grid of label/control pairs, pairsPerRow of them to a row, each
// pair taking two grid columns.
struct Group {
    const char* title;
    // Must be at least 1, because parameterGroup divides the field index by it.
    int pairsPerRow;
    int margins;
    int spacing;
    int columnSpacing;  // between the pairs' columns
    std::vector<Field> fields;
};

using L = ServiceLabel;
using C = app::ServiceComboItems;
using M = ServiceViewModel;

// Aggregate-initialises the Field in declaration order; the members after maxWidth keep their
// defaults (no digits, tips or caption).
Field edit(L label, std::string M::*text, int minWidth, int maxWidth) {
    return {label, Kind::Edit, text, nullptr, nullptr, nullptr, minWidth, maxWidth};
}
// A null items makes makeControl fill the combo from the model's OptB9_SNO list instead of a fixed
// list.
Field combo(L label, std::string M::*text, Items items, int minWidth, int maxWidth, const char* labelTip = nullptr,
            const char* controlTip = nullptr) {
    return {label, Kind::Combo, text, nullptr, nullptr, items, minWidth, maxWidth, 0, labelTip, controlTip};
}
// A caption, when given, is shown on the box itself, and parameterGroup also sets it as the box's
// accessible name.
Field check(L label, bool M::*flag, const char* labelTip = nullptr, const char* caption = nullptr,
            const char* controlTip = nullptr) {
    return {label, Kind::Check, nullptr, flag, nullptr, nullptr, 0, 0, 0, labelTip, controlTip, caption};
}
// digits can widen maxWidth through limitWidth when that many digits would not fit in it.
Field number(L label, int64_t M::*value, int maxWidth, int digits, const char* labelTip = nullptr) {
    return {label, Kind::Number, nullptr, nullptr, value, nullptr, 0, maxWidth, digits, labelTip};
}
// An empty grid cell: parameterGroup advances the pair index for it but creates no label or
// control, so its label value is never read.
Field gap() { return {L::Ofd, Kind::Gap}; }

// The left column over the right one: side by side they are wider than the
// window.
const std::vector<Group>& parameterGroups() {
    // Built once on the first call as a function-local static and shared by every page built
    // afterwards. For example, the printer group has 3 pairs per row and twelve entries, so it
    // fills four rows; the gap at index 10 leaves row 3, grid columns 2–3 empty.
    static const std::vector<Group> groups{
        // The server edits take what the "Клиент:" combo leaves, up to 130:
        // the combo needs more than 100 to show "Встроенный (LAN)".
        // Its columns 2 apart instead of 4, so that it fits beside the scroll bar.
        {"ОФД и ОИСМ", 2, 4, 4, 2,
         {edit(L::Ofd, &M::OfdString, 100, 130),
          combo(L::OfdClient, &M::OfdClient, &C::OfdClient, 0, 100),
          edit(L::Oism, &M::OismString, 100, 130),
          number(L::TimerFN, &M::TimerFN, 40, 3),
          combo(L::Timezone, &M::OptTimezone, &C::Timezone, 110, 120),
          number(L::TimerOFD, &M::TimerOFD, 40, 3)}},
        {"Принтер и Бумага", 3, 4, 2, 2,
         {combo(L::PrintModel, &M::PrintModel, &C::PrintModel, 0, 70),
          check(L::Cut, &M::OptCut),
          combo(L::DrawerTrig, &M::OptDrawerTrig, &C::DrawerTrig, 0, 80,
                "Условие автоматического открытия денежного ящика"),
          combo(L::PrintPaper, &M::PrintPaper, &C::PrintPaper, 0, 70, "Ширина бумаги"),
          check(L::NearEnd, &M::OptNearEnd, "Звук датчика окончания бумаги"),
          number(L::DrawerPin, &M::DrawerPin, 40, 3, "Пин денежного ящика"),
          combo(L::PrintFont, &M::PrintFont, &C::PrintFont, 0, 70, "Шрифт A — стандартный, B — компактный",
                "A — стандартный, B — компактный"),
          check(L::AutoTest, &M::OptAutoTest, "Тестовая страница при запуске"),
          number(L::DrawerRise, &M::DrawerRise, 40, 3, "Время нарастания импульса открывания в миллисекундах"),
          combo(L::PrintBaud, &M::PrintBaud, &C::PrintBaud, 0, 70),
          gap(),
          number(L::DrawerFall, &M::DrawerFall, 40, 3, "Время спада импульса в миллисекундах")}},
        {"Сеть (LAN)", 1, 4, 4, 4,
         {edit(L::LanAddr, &M::LanAddr, 90, 100),
          edit(L::LanMask, &M::LanMask, 90, 100),
          edit(L::LanGw, &M::LanGw, 90, 100),
          number(L::LanPort, &M::LanPort, 60, 5)}},
        {"Вид чека и Опции", 2, 4, 4, 4,
         {combo(L::QRPos, &M::OptQRPos, &C::QRPos, 0, 40, "Позиция QR-кода"),
          check(L::TextQR, &M::OptTextQR),
          check(L::CountInCheck, &M::OptCountInCheck),
          combo(L::Rounding, &M::OptRounding, &C::Rounding, 0, 40),
          check(L::FullX, &M::OptB9_FullX, nullptr, "Полный", "Печатать полный X-отчет (b9 & 16)"),
          combo(L::BaseTax, &M::OptB9_BaseTax, nullptr, 40, 0, nullptr, "Система налогообложения по умолчанию")}},
    };
    return groups;
}

// A linear search of the label table for the caption shown beside a control; a label missing from
// the table yields an empty caption rather than a null pointer.
const char* captionOf(ServiceLabel label) {
    for (const app::ServiceLabelInfo& info : app::serviceLabels()) {
        if (info.label == label) return info.caption;
    }
    return "";
}

// A widest address the LAN edits must show whole.
int addressWidth(const QLineEdit* e) { return e->fontMetrics().horizontalAdvance(QString("255.255.255.255")) + 12; }

// Creates the control for one field, binds it to the model member the field points at, and records
// the two combos the tab handles apart; it returns null for Gap, which parameterGroup skips before
// calling.
QWidget* makeControl(const Field& f, ServiceViewModel& model, FormBinder& binder, ServiceControls& out) {
    switch (f.kind) {
        case Kind::Edit: {
            auto* e = new QLineEdit;
            e->setMinimumWidth(f.minWidth);
            limitWidth(e, f.maxWidth, f.label == L::Ofd || f.label == L::Oism ? 0 : addressWidth(e));
            // The binding goes through a member pointer applied to this model object; the tab
            // later resets and submits this same binder.
            binder.bind(e, &(model.*f.text));
            return e;
        }
        case Kind::Combo: {
            // The "Баз. СНО:" combo has no fixed list: its items come from the model's OptB9_SNO,
            // which the tab's resetForm refills into this combo before each binder reset.
            QComboBox* c = comboOf(f.items != nullptr ? app::serviceComboItems().*f.items : model.OptB9_SNO);
            // Never narrower than its longest item: the choice reads whole.
            c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
            // The minimum is the larger of the table's minWidth and the size hint of the longest
            // item; for example, Timezone asks for 110, and if its widest item needs 130 the combo
            // gets 130.
            c->setMinimumWidth(std::max(f.minWidth, c->sizeHint().width()));
            // The maximum is raised to the content hint as well, so it never falls below what the
            // longest item needs; maxWidth 0, as for "Баз. СНО:", sets no maximum at all.
            if (f.maxWidth > 0) limitWidth(c, f.maxWidth, c->sizeHint().width());
            binder.bind(c, &(model.*f.text));
            // These two combos are kept for the tab: wireControls gives the client combo its own
            // handler, and resetForm refills the base-tax combo's items.
            if (f.label == L::OfdClient) out.ofdClientCombo = c;
            if (f.label == L::BaseTax) out.baseTaxCombo = c;
            return c;
        }
        case Kind::Check: {
            // Without a caption the box shows no text; the pair's separate label stands beside it.
            auto* b = new QCheckBox(f.caption != nullptr ? qs(f.caption) : QString());
            binder.bind(b, &(model.*f.flag));
            return b;
        }
        case Kind::Number: {
            QSpinBox* n = numberEdit();
            // For example, the port edit has maxWidth 60 and digits 5; if five zeros plus 12
            // pixels exceed 60, the edit's maximum becomes that width instead.
            limitWidth(n, f.maxWidth, numberWidth(n, f.digits));
            binder.bind(n, &(model.*f.number));
            return n;
        }
        case Kind::Gap: break;
    }
    return nullptr;
}

// Field i goes to row i / pairsPerRow, with its label in grid column 2*(i % pairsPerRow) and its
// control just to the right. With 2 pairs per row, the six fields of the first group fill rows 0–2
// in columns 0–1 and 2–3.
QGroupBox* parameterGroup(const Group& g, ServiceViewModel& model, FormBinder& binder, ServiceControls& out) {
    auto* box = new QGroupBox(qs(g.title));
    auto* grid = new QGridLayout(box);
    setMargins(grid, g.margins, g.spacing);
    grid->setHorizontalSpacing(g.columnSpacing);
    int index = 0;
    for (const Field& f : g.fields) {
        const int row = index / g.pairsPerRow;
        const int column = 2 * (index % g.pairsPerRow);
        ++index;
        // The gap has already used up its slot through ++index, so the fields after it keep their
        // positions.
        if (f.kind == Kind::Gap) continue;
        auto* label = new QLabel(qs(captionOf(f.label)));
        if (f.labelTip != nullptr) label->setToolTip(qs(f.labelTip));
        QWidget* control = makeControl(f, model, binder, out);
        if (f.controlTip != nullptr) control->setToolTip(qs(f.controlTip));
        nameAfterLabel(label, control);
        // Set after nameAfterLabel, so a check box's own caption overrides any accessible name
        // given there.
        if (f.caption != nullptr) control->setAccessibleName(qs(f.caption));
        // Keyed by the setting's label: the tab's highlightLabels walks this map to bold the
        // changed settings and grey the unread ones.
        out.labels[f.label] = label;
        // The client combo is left out of this list because wireControls connects it to
        // checkOfdClientChange, which calls recalcChanges itself; listing it here would make it
        // recalculate twice.
        if (f.label != L::OfdClient) out.recalcControls.push_back(control);
        grid->addWidget(label, row, column);
        grid->addWidget(control, row, column + 1, Qt::AlignLeft);
    }
    // Pairs start where the widest of their column ends.
    grid->setColumnStretch(grid->columnCount(), 1);
    return box;
}

// Stacks the groups top to bottom in table order, aligned to the top left, so each group keeps its
// natural width.
QWidget* parametersPage(ServiceViewModel& model, FormBinder& binder, ServiceControls& out) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    // No side margins: the widest group needs them to fit beside the scroll bar.
    setMargins(layout, QMargins(0, 4, 0, 4), 4);
    layout->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    for (const Group& g : parameterGroups()) layout->addWidget(parameterGroup(g, model, binder, out));
    return page;
}

// The device-clock label and the target-time edit, both bound to the model's time strings, sit
// over a row with the auto-sync check and the set button. The tab's one-second timers update them,
// and wireControls makes the edit read-only while auto-sync is checked.
QGroupBox* clockGroup(ServiceViewModel& model, FormBinder& binder, ServiceControls& out) {
    auto* group = new QGroupBox(qs("Синхронизация времени"));
    auto* column = new QVBoxLayout(group);
    setMargins(column, 8, 4);
    auto* grid = new QGridLayout;
    grid->setSpacing(4);
    QLabel* kktCaption = sizedLabel("Время ККТ:", 8);
    out.kktTimeLabel = new QLabel;
    out.kktTimeLabel->setObjectName("kktTimeLabel");
    setPointSize(out.kktTimeLabel, 9);
    setBold(out.kktTimeLabel);
    binder.bind(out.kktTimeLabel, &model.KktTimeStr);
    QLabel* targetCaption = sizedLabel("Установить:", 8);
    out.targetTimeEdit = new QLineEdit;
    out.targetTimeEdit->setObjectName("targetTimeEdit");
    nameAfterLabel(targetCaption, out.targetTimeEdit);
    binder.bind(out.targetTimeEdit, &model.TargetTimeStr);
    grid->addWidget(kktCaption, 0, 0);
    grid->addWidget(out.kktTimeLabel, 0, 1);
    grid->addWidget(targetCaption, 1, 0);
    grid->addWidget(out.targetTimeEdit, 1, 1);
    // Column 1 stretches, so the time texts take the spare width beside their captions.
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);

    auto* row = new QHBoxLayout;
    setMargins(row, 0);
    out.autoSyncCheck = new QCheckBox(qs("Авто (ПК)"));
    out.autoSyncCheck->setObjectName("autoSyncCheck");
    binder.bind(out.autoSyncCheck, &model.AutoSyncPC);
    out.syncTimeBtn = new QPushButton(qs("Установить"));
    out.syncTimeBtn->setObjectName("syncTimeBtn");
    row->addWidget(out.autoSyncCheck);
    row->addStretch();
    row->addWidget(out.syncTimeBtn);
    column->addLayout(row);
    return group;
}

// Buttons are placed in a two-column grid in the order they are pushed: operation 0, then tech
// reset, the remaining operations, the document and archive buttons, and last the action button.
// Button k sits at row k/2, column k%2; with 4 operations there are 7 buttons, and the action
// button (index 6) sits alone at row 3, column 0.
QGroupBox* operationsGroup(ServiceControls& out) {
    auto* group = new QGroupBox(qs("Операции"));
    auto* grid = new QGridLayout(group);
    setMargins(grid, 8, 4);
    std::vector<QPushButton*> buttons;
    const auto operations = app::oneClickOperations();
    // Each button is paired in out.oneClick with the address of its entry in operations; the tab's
    // click handler runs that entry.
    auto oneClick = [&](size_t k) {
        auto* b = new QPushButton(qs(operations[k].caption));
        out.oneClick.emplace_back(b, &operations[k]);
        buttons.push_back(b);
    };
    // "Прогон/Отрезка", "Тех. сброс", "Ден. ящик", "X-отчёт", "Сброс МГМ",
    // "Документ №…", "Выгрузить архив ФН…".
    oneClick(0);
    // Tech reset is not in the one-click list, yet it is placed second, right after operation 0;
    // the tab gives it its own handler, which asks for confirmation.
    out.techResetBtn = new QPushButton(qs("Тех. сброс"));
    buttons.push_back(out.techResetBtn);
    // The loop starts at 1 because operation 0 was added before the reset button.
    for (size_t k = 1; k < operations.size(); ++k) oneClick(k);
    // The FN's documents: one to read, or all of them out to a file.
    out.documentBtn = new QPushButton(qs("Документ №…"));
    out.documentBtn->setObjectName("documentBtn");
    out.documentBtn->setToolTip(qs("Показать документ ФН по номеру"));
    buttons.push_back(out.documentBtn);
    out.archiveExportBtn = new QPushButton(qs("Выгрузить архив ФН…"));
    out.archiveExportBtn->setObjectName("archiveExportBtn");
    out.archiveExportBtn->setToolTip(qs("Все документы ФН в файл JSON Lines или CSV"));
    buttons.push_back(out.archiveExportBtn);
    // This minimum applies to every button pushed so far; the action button is added afterwards
    // with a wider minimum of 150, since showButton keeps changing its caption.
    for (QPushButton* b : buttons) b->setMinimumWidth(90);
    out.serviceActionButton = new QPushButton(qs("Считать"));
    out.serviceActionButton->setObjectName("serviceActionButton");
    out.serviceActionButton->setMinimumWidth(150);
    buttons.push_back(out.serviceActionButton);
    for (size_t k = 0; k < buttons.size(); ++k) {
        grid->addWidget(buttons[k], static_cast<int>(k / 2), static_cast<int>(k % 2));
    }
    return group;
}

// The cliche page holds a type combo bound to the main model, a read-only single-row-selection
// table over the given rows model, and a line editor that stays disabled until the tab loads a
// row. The editor's controls bind to TempClicheLine through clicheBinder with getter/setter
// accessors, because the wrapper exposes methods rather than fields.
QWidget* clichePage(ServiceViewModel& model, FormBinder& serviceBinder, FormBinder& clicheBinder,
                    QAbstractItemModel* rows, ServiceControls& out) {
    const app::ServiceComboItems& items = app::serviceComboItems();
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    setMargins(layout, 8, 5);

    auto* choose = new QHBoxLayout;
    setMargins(choose, 0);
    choose->setAlignment(Qt::AlignCenter);
    auto* chooseLabel = new QLabel(qs("Редактировать:"));
    out.clicheTypeCombo = comboOf(items.ClicheType);
    out.clicheTypeCombo->setObjectName("clicheTypeCombo");
    out.clicheTypeCombo->setMinimumWidth(100);
    nameAfterLabel(chooseLabel, out.clicheTypeCombo);
    // It is bound through serviceBinder, so the chosen type is part of the main form; the tab
    // reacts to a switch in onClicheTypeSwitched.
    serviceBinder.bind(out.clicheTypeCombo, &model.SelectedClicheType);
    choose->addWidget(chooseLabel);
    choose->addWidget(out.clicheTypeCombo);
    layout->addLayout(choose);

    // The table over the line editor: side by side they are wider than the window.
    out.clicheTable = new QTableView;
    out.clicheTable->setObjectName("clicheTable");
    out.clicheTable->setAccessibleName(qs("Строки клише"));
    out.clicheTable->setFixedSize(300, 200);
    out.clicheTable->setAlternatingRowColors(true);
    out.clicheTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    out.clicheTable->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells are never edited in place: a line changes only through the editor below and its apply
    // button.
    out.clicheTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    out.clicheTable->verticalHeader()->hide();
    out.clicheTable->horizontalHeader()->setAccessibleName(qs("Столбцы"));
    out.clicheTable->setModel(rows);
    // The three columns get 30, 60 and 200 pixels, and the last one also stretches to the table's
    // edge.
    const int widths[] = {30, 60, 200};
    for (int c = 0; c < 3; ++c) out.clicheTable->setColumnWidth(c, widths[c]);
    out.clicheTable->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(out.clicheTable, 0, Qt::AlignHCenter);

    out.clicheEditorGroup = new QGroupBox(qs(app::kClicheEditorTitle));
    out.clicheEditorGroup->setObjectName("clicheEditorGroup");
    // As tall as its controls need at the program's fonts, which is more than 250.
    out.clicheEditorGroup->setMaximumWidth(300);
    // The editor stays disabled until the tab's onClicheSelectionChanged has loaded a valid
    // current row into TempClicheLine.
    out.clicheEditorGroup->setEnabled(false);
    auto* editor = new QVBoxLayout(out.clicheEditorGroup);
    setMargins(editor, 5, 3);
    auto* textLabel = new QLabel(qs("Текст:"));
    out.clicheTextEdit = new QLineEdit;
    out.clicheTextEdit->setObjectName("clicheTextEdit");
    nameAfterLabel(textLabel, out.clicheTextEdit);
    // Every editor accessor captures this reference to the model's member, so it reads and writes
    // whatever line the tab last loaded there.
    app::ClicheItemWrapper& temp = model.TempClicheLine;
    clicheBinder.bind(out.clicheTextEdit,
                      FormBinder::Accessor<std::string>{[&temp] { return temp.Text(); },
                                                        [&temp](std::string t) { temp.SetText(std::move(t)); }});
    editor->addWidget(textLabel);
    editor->addWidget(out.clicheTextEdit);

    auto* props = new QGridLayout;
    props->setSpacing(10);
    // Drives the three property combos: each entry says which ServiceControls field receives the
    // created combo and which wrapper getter and setter its accessor calls.
    struct PropCombo {
        const char* caption;
        const std::vector<app::NV>& items;
        QComboBox** combo;
        std::string (app::ClicheItemWrapper::*get)() const;
        void (app::ClicheItemWrapper::*set)(const std::string&);
    } const propCombos[] = {
        {"Выравнивание:", items.ClicheAlign, &out.clicheAlignCombo, &app::ClicheItemWrapper::Align,
         &app::ClicheItemWrapper::SetAlign},
        {"Шрифт:", items.ClicheFont, &out.clicheFontCombo, &app::ClicheItemWrapper::Font,
         &app::ClicheItemWrapper::SetFont},
        {"Подчеркивание:", items.ClicheUnderline, &out.clicheUnderlineCombo, &app::ClicheItemWrapper::Underline,
         &app::ClicheItemWrapper::SetUnderline},
    };
    int row = 0;
    for (const PropCombo& p : propCombos) {
        auto* label = new QLabel(qs(p.caption));
        *p.combo = comboOf(p.items);
        nameAfterLabel(label, *p.combo);
        // The member-function pointers are copied into the lambdas, because p refers into
        // propCombos, an array that ends when this function returns while the accessors live on in
        // the binder.
        clicheBinder.bind(*p.combo, FormBinder::Accessor<std::string>{[&temp, get = p.get] { return (temp.*get)(); },
                                                                      [&temp, set = p.set](std::string code) {
                                                                          (temp.*set)(code);
                                                                      }});
        props->addWidget(label, row, 0);
        props->addWidget(*p.combo, row, 1);
        ++row;
    }
    editor->addLayout(props);

    auto* scale = new QGroupBox(qs("Масштабирование"));
    auto* scaleGrid = new QGridLayout(scale);
    struct PropNumber {
        const char* caption;
        QSpinBox** edit;
        int (app::ClicheItemWrapper::*get)() const;
        void (app::ClicheItemWrapper::*set)(int);
    } const propNumbers[] = {
        {"Ширина:", &out.clicheWidthEdit, &app::ClicheItemWrapper::Width, &app::ClicheItemWrapper::SetWidth},
        {"Высота:", &out.clicheHeightEdit, &app::ClicheItemWrapper::Height, &app::ClicheItemWrapper::SetHeight},
    };
    int column = 0;
    for (const PropNumber& p : propNumbers) {
        auto* label = new QLabel(qs(p.caption));
        auto* n = new QSpinBox;
        // The width and height scales span 0..8, and the edit accepts no value outside that range.
        n->setRange(0, 8);
        n->setButtonSymbols(QAbstractSpinBox::NoButtons);
        n->setMaximumWidth(40);
        *p.edit = n;
        nameAfterLabel(label, n);
        // The binder handles numbers as int64_t; the accessor widens the wrapper's int on read and
        // narrows it back on write, which is exact within 0..8.
        clicheBinder.bind(n, FormBinder::Accessor<int64_t>{[&temp, get = p.get] { return int64_t{(temp.*get)()}; },
                                                           [&temp, set = p.set](int64_t v) {
                                                               (temp.*set)(static_cast<int>(v));
                                                           }});
        // Both pairs share row 0: width takes columns 0–1 and height takes columns 2–3.
        scaleGrid->addWidget(label, 0, column++);
        scaleGrid->addWidget(n, 0, column++);
    }
    editor->addWidget(scale);

    out.clicheInvertCheck = new QCheckBox(qs("Инверсия (Белым по черному)"));
    clicheBinder.bind(out.clicheInvertCheck, FormBinder::Accessor<bool>{[&temp] { return temp.Invert(); },
                                                                        [&temp](bool on) { temp.SetInvert(on); }});
    editor->addWidget(out.clicheInvertCheck);
    editor->addSpacing(5);
    // The tab's onApplyClicheLine reads the editor controls directly and applies them to the
    // current row when this button is clicked.
    out.applyClicheBtn = new QPushButton(qs("Применить изменения строки"));
    out.applyClicheBtn->setObjectName("applyClicheBtn");
    editor->addWidget(out.applyClicheBtn);
    layout->addWidget(out.clicheEditorGroup, 0, Qt::AlignHCenter);
    layout->addStretch();
    return page;
}

}  // namespace

// Builds everything into a content widget and hands it to setScrollingContent on page. The
// returned struct holds plain pointers to widgets that their Qt parents own.
ServiceControls buildServicePage(QWidget* page, ServiceViewModel& model, FormBinder& serviceBinder,
                                 FormBinder& clicheBinder, QAbstractItemModel* clicheRows) {
    ServiceControls out;
    auto* content = new QWidget;
    content->setObjectName("servicePage");
    auto* layout = new QVBoxLayout(content);
    setMargins(layout, 0, 5);

    // The clock over the operations: side by side they are wider than the window.
    auto* top = new QVBoxLayout;
    setMargins(top, 0, 6);
    top->addWidget(clockGroup(model, serviceBinder, out));
    top->addWidget(operationsGroup(out));
    layout->addLayout(top);

    out.settingsTabs = new QTabWidget;
    out.settingsTabs->setObjectName("settingsTabs");
    // Both pages need more than the 300 pixels asked for: an explicit minimum
    // would only let the layout squeeze them.
    out.settingsTabs->addTab(parametersPage(model, serviceBinder, out), qs("Параметры"));
    // Both pages fill the same out, each writing only its own members.
    out.settingsTabs->addTab(clichePage(model, serviceBinder, clicheBinder, clicheRows, out), qs("Клише"));
    layout->addWidget(out.settingsTabs);
    layout->addStretch();

    // The page is taller than the window, never wider: it scrolls vertically.
    setScrollingContent(page, content, "serviceScroll");
    return out;
}

}  // namespace ts::gui

#include "gui/registration/registration_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <initializer_list>
#include <vector>

#include "app/registration/reg_tables.h"
#include "gui/widgets/accessible_names.h"
#include "gui/widgets/combo_items.h"
#include "gui/widgets/form_binder.h"
#include "gui/widgets/layout_helpers.h"
#include "gui/widgets/qt_text.h"
#include "gui/widgets/text_style.h"

namespace ts::gui {
namespace {

using app::RegViewModel;
using app::TextGroup;

// What the groups fill and bind.
struct Page {
    RegViewModel& model;
    FormBinder& binder;
    RegistrationControls& out;

    QPushButton* button(RegAction action, const char* caption) {
        auto* b = new QPushButton(qs(caption));
        out.buttons[action] = b;
        return b;
    }
};

struct Group;
using Fill = QLayout* (*)(Page& page, const Group& group);

// One group of the page: a titled box, or a bare row when it has no title.
struct Group {
    const char* title;  // nullptr: no box
    Fill fill;          // makes the layout of the group's controls
    QMargins margins = kStyleMargins;
    int spacing = kStyleSpacing;
    int minWidth = 0;
    TextGroup texts = TextGroup::None;  // the line edits it holds
};

// Groups one under another.
struct Section {
    QMargins margins;
    int spacing;
    Qt::Alignment alignment;
    std::vector<Group> groups;
};

// A label and its line edit, the edit named after the label and bound to the field.
QLineEdit* labelledEdit(Page& page, QLabel* label, const app::FormTextField& f) {
    auto* edit = new QLineEdit;
    nameAfterLabel(label, edit);
    page.binder.bind(edit, &(page.model.*f.field));
    return edit;
}

QLabel* boldLabel() {
    auto* label = new QLabel;
    setBold(label);
    return label;
}

// The caption takes a line of its own: beside the edit and the button it
// does not fit the window's width.
QLayout* rnmRow(Page& page, const Group& g) {
    auto* row = new QGridLayout;
    const app::FormTextField f = app::textFieldsOf(g.texts).front();
    auto* label = new QLabel(qs(f.caption));
    QLineEdit* edit = labelledEdit(page, label, f);
    edit->setMinimumWidth(150);
    row->addWidget(label, 0, 0, 1, 2);
    row->addWidget(edit, 1, 0);
    row->addWidget(page.button(RegAction::CalcRnm, "Вычислить (CRC)"), 1, 1);
    row->setColumnStretch(0, 1);
    return row;
}

// Labels in one column, their edits in the next.
QLayout* textGrid(Page& page, const Group& g) {
    auto* grid = new QGridLayout;
    int row = 0;
    for (const app::FormTextField& f : app::textFieldsOf(g.texts)) {
        auto* label = new QLabel(qs(f.caption));
        grid->addWidget(label, row, 0);
        grid->addWidget(labelledEdit(page, label, f), row, 1);
        ++row;
    }
    return grid;
}

// A line per text, the label right-aligned before its edit.
QLayout* textLines(Page& page, const Group& g) {
    auto* column = new QVBoxLayout;
    for (const app::FormTextField& f : app::textFieldsOf(g.texts)) {
        auto* line = new QHBoxLayout;
        setMargins(line, 4, 3);
        auto* label = new QLabel(qs(f.caption));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(label);
        line->addWidget(labelledEdit(page, label, f), 1);
        column->addLayout(line);
    }
    return column;
}

// The OFD's address lines, then the road check that says why documents do
// not leave.
QLayout* ofdLines(Page& page, const Group& g) {
    QLayout* column = textLines(page, g);
    QPushButton* check = page.button(RegAction::CheckOfd, "Проверить связь с ОФД");
    check->setObjectName("checkOfdBtn");
    check->setToolTip(qs("Проверить путь документов в ОФД: ККТ, ФН, настройки, сеть, ОФД, часы"));
    column->addWidget(check);
    column->setAlignment(check, Qt::AlignRight);
    return column;
}

QLayout* taxSystems(Page& page, const Group&) {
    auto* column = new QVBoxLayout;
    for (const app::TaxSystem& t : app::taxSystems()) {
        if (*t.caption == '\0') continue;  // "3" has no check box
        auto* box = new QCheckBox(qs(t.caption));
        page.binder.bind(box, &(page.model.*t.field));
        column->addWidget(box, 0, Qt::AlignTop | Qt::AlignLeft);
    }
    auto* baseLabel = new QLabel(qs("СНО по умолчанию:"));
    setPointSize(baseLabel, 7);
    auto* baseCombo = new QComboBox;
    setComboItems(baseCombo, app::taxBaseChoices());
    nameAfterLabel(baseLabel, baseCombo);
    page.binder.bind(baseCombo, &page.model.TaxSystemBase);
    column->addWidget(baseLabel);
    column->addWidget(baseCombo);
    return column;
}

QLayout* modeFlags(Page& page, const Group&) {
    auto* grid = new QGridLayout;
    constexpr int kColumns = 2;
    int index = 0;
    for (const app::ModeFlag& m : app::modeFlags()) {
        auto* box = new QCheckBox(qs(m.caption));
        page.binder.bind(box, &(page.model.*m.field));
        grid->addWidget(box, index / kColumns, index % kColumns);
        ++index;
    }
    return grid;
}

// The FN's number, phase and end date, shown only, over the OFD buttons.
QLayout* fnInfo(Page& page, const Group&) {
    auto* column = new QVBoxLayout;
    auto* grid = new QGridLayout;
    grid->setSpacing(5);
    page.out.fnPhaseLabel = new QLabel;
    struct FnRow {
        const char* caption;
        QLabel* value;
        const char* name;
        std::string RegViewModel::*field;
    } const rows[] = {
        {"№:", boldLabel(), "fnNumberLabel", &RegViewModel::FnNumber},
        {"Фаза:", page.out.fnPhaseLabel, "fnPhaseLabel", &RegViewModel::FnPhaseText},
        {"До:", boldLabel(), "fnValidLabel", &RegViewModel::FnValidDate},
    };
    int row = 0;
    for (const FnRow& r : rows) {
        r.value->setObjectName(r.name);
        grid->addWidget(new QLabel(qs(r.caption)), row, 0);
        grid->addWidget(r.value, row, 1);
        page.binder.bind(r.value, &(page.model.*r.field));
        ++row;
    }
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    setMargins(buttons, 0, 5);
    buttons->setAlignment(Qt::AlignCenter);
    QPushButton* send = page.button(RegAction::SendToOfd, "Отправить в ОФД");
    send->setToolTip(qs("Отправить все неотправленные документы в ОФД"));
    send->setMinimumWidth(110);
    QPushButton* refresh = page.button(RegAction::RefreshFn, "↻");
    refresh->setObjectName("refreshFnBtn");
    refresh->setToolTip(qs("Обновить информацию о ФН"));
    refresh->setMaximumSize(30, 30);
    nameSymbolButton(refresh);
    buttons->addWidget(send);
    buttons->addWidget(refresh);
    column->addLayout(buttons);
    return column;
}

// Chosen only in the reasons dialog: the edit is read-only.
QLayout* reasons(Page& page, const Group& g) {
    auto* column = new QVBoxLayout;
    auto* edit = new QLineEdit;
    edit->setObjectName("reasonsEdit");
    edit->setReadOnly(true);
    edit->setAccessibleName(qs(g.title));
    page.binder.bind(edit, &page.model.Reasons);
    column->addWidget(edit);
    auto* choose = new QHBoxLayout;
    setMargins(choose, 0);
    choose->setAlignment(Qt::AlignCenter);
    QPushButton* chooseBtn = page.button(RegAction::SelectReasons, "Выбрать...");
    chooseBtn->setFixedWidth(100);
    choose->addWidget(chooseBtn);
    column->addLayout(choose);
    return column;
}

// A button of the actions' rows, or the stretch that pushes the buttons
// after it to the right.
struct ActionButton {
    const char* caption;  // nullptr: the stretch
    RegAction action;
};
constexpr ActionButton kStretch{nullptr, {}};

QLayout* actionRow(Page& page, std::initializer_list<ActionButton> buttons) {
    auto* row = new QHBoxLayout;
    row->setSpacing(5);
    for (const ActionButton& b : buttons) {
        if (b.caption == nullptr) {
            row->addStretch();
        } else {
            row->addWidget(page.button(b.action, b.caption));
        }
    }
    return row;
}

// Five buttons do not fit one row of 400 pixels: the two registrations take
// a second row, right-aligned like the first.
QLayout* firstActions(Page& page, const Group&) {
    return actionRow(page, {{"Считать из ККТ", RegAction::Read}, kStretch, {"Закрытие ФН", RegAction::CloseFn},
                            {"Замена ФН", RegAction::ReplaceFn}});
}
QLayout* secondActions(Page& page, const Group&) {
    return actionRow(page, {kStretch, {"Перерегистрация", RegAction::Reregister}, {"Регистрация", RegAction::Register}});
}

// The page is one column of 400 pixels: groups that would not fit side by
// side sit one under another.
const std::vector<Section>& pageSections() {
    static const std::vector<Section> sections{
        {QMargins(0, 0, 0, 0), 3, {},
         {{.title = nullptr, .fill = rnmRow, .margins = QMargins(2, 2, 2, 2), .spacing = 3, .texts = TextGroup::Rnm}}},
        // Organisation over tax systems: side by side the organisation's
        // edits would be too narrow to read.
        {QMargins(4, 4, 4, 2), 3, {},
         {{.title = "Реквизиты организации", .fill = textGrid, .margins = QMargins(8, 8, 8, 8), .spacing = 5,
           .texts = TextGroup::Organisation},
          {.title = "Системы налогообложения", .fill = taxSystems, .margins = QMargins(3, 1, 3, 1), .spacing = 1,
           .minWidth = 150}}},
        // Fiscal attributes over the FN: three columns of attributes and the
        // 200-pixel FN group beside them do not fit; two columns do alone.
        {QMargins(5, 1, 5, 3), 5, {},
         {{.title = "Фискальные признаки", .fill = modeFlags, .margins = QMargins(3, 1, 3, 1), .spacing = 1},
          {.title = "Информация о ФН", .fill = fnInfo, .spacing = 3, .minWidth = 200}}},
        // OFD over reasons: the two group titles alone are wider than the window.
        {QMargins(4, 4, 4, 4), 3, Qt::AlignTop | Qt::AlignLeft,
         {{.title = "Оператор фискальных данных", .fill = ofdLines, .margins = QMargins(4, 4, 4, 4), .spacing = 3,
           .texts = TextGroup::Ofd},
          {.title = "Причины перерегистрации", .fill = reasons, .margins = QMargins(8, 8, 8, 8), .spacing = 10}}},
        {QMargins(8, 8, 8, 8), 5, {},
         {{.title = nullptr, .fill = firstActions}, {.title = nullptr, .fill = secondActions}}},
    };
    return sections;
}

}  // namespace

RegistrationControls buildRegistrationPage(QWidget* page, RegViewModel& model, FormBinder& binder) {
    RegistrationControls out;
    Page filling{model, binder, out};
    auto* content = new QWidget;
    content->setObjectName("regPage");
    auto* layout = new QVBoxLayout(content);
    setMargins(layout, 2, 3);
    for (const Section& s : pageSections()) {
        auto* section = new QVBoxLayout;
        setMargins(section, s.margins, s.spacing);
        section->setAlignment(s.alignment);
        for (const Group& g : s.groups) {
            QLayout* controls = g.fill(filling, g);
            setMargins(controls, g.margins, g.spacing);
            if (g.title == nullptr) {
                section->addLayout(controls);
                continue;
            }
            auto* box = new QGroupBox(qs(g.title));
            if (g.minWidth > 0) box->setMinimumWidth(g.minWidth);
            box->setLayout(controls);
            section->addWidget(box);
        }
        layout->addLayout(section);
    }
    layout->addStretch();
    // The form is taller than the page, never wider: it scrolls vertically.
    setScrollingContent(page, content, "regScroll");
    return out;
}

}  // namespace ts::gui

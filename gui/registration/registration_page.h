// The controls of the "Регистрация" page, built from its group tables and
// bound to the form's model. The tab wires the handlers and keeps the state.
#pragma once

#include <map>

#include "app/registration/reg_view_model.h"

class QLabel;
class QPushButton;
class QWidget;

namespace ts::gui {

class FormBinder;

// The page's buttons, each one handler of the tab.
enum class RegAction {
    CalcRnm,
    SendToOfd,
    RefreshFn,
    CheckOfd,
    SelectReasons,
    Read,
    CloseFn,
    ReplaceFn,
    Reregister,
    Register
};

struct RegistrationControls {
    QLabel* fnPhaseLabel = nullptr;  // "Фаза:", coloured by the phase
    std::map<RegAction, QPushButton*> buttons;
};

// Builds the page into `page`, scrolling vertically, every control bound to
// `model` through `binder`.
RegistrationControls buildRegistrationPage(QWidget* page, app::RegViewModel& model, FormBinder& binder);

}  // namespace ts::gui

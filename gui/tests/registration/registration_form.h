// The registration page as the tests reach it: its controls by the names they
// read as, and the form filled as an engineer fills it for a simulated
// register that is not registered yet.
#pragma once

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

#include "driver/rnm.h"

namespace ts::gui {

// A control of `root` by the name it reads as (its caption or its label's).
template <class T>
T* byName(const QWidget& root, const QString& name) {
    for (T* w : root.findChildren<T*>()) {
        if (w->accessibleName() == name || (w->accessibleName().isEmpty() && w->property("text").toString() == name)) {
            return w;
        }
    }
    ADD_FAILURE() << "no control named " << name.toStdString();
    return nullptr;
}

// The form of a shop on the general tax system selling marked goods, its RNM
// made for the register `serial` with the user's INN `inn`.
inline void fillRegistrationForm(const QWidget& page, const std::string& inn, const std::string& serial) {
    const auto setText = [&page](const char* name, const std::string& text) {
        byName<QLineEdit>(page, QString::fromUtf8(name))->setText(QString::fromStdString(text));
    };
    setText("ИНН", inn);
    setText("Наименование", "ООО \"Ромашка\"");
    setText("Адрес расчетов", "г. Москва, ул. Ленина, д. 1");
    setText("Место расчетов", "Магазин");
    setText("ИНН ОФД", "7704358518");
    setText("Наименование ОФД", "ОФД-Я");
    setText("Регистрационный номер ККТ (РНМ)", driver::calculateRNM("1", inn, serial));
    byName<QCheckBox>(page, QString::fromUtf8("ОСН"))->setChecked(true);
    byName<QCheckBox>(page, QString::fromUtf8("Маркированные товары"))->setChecked(true);
}

}  // namespace ts::gui

// The service tab's two clocks: the device clock shown in "Время ККТ:" and
// the time to set, their comparison colour, and the text typed for
// "Установить". Every time is a zone-less wall-clock reading shown as
// DD.MM.YYYY HH:MM:SS.
#pragma once

#include <optional>
#include <string>

#include "app/info_rows.h"
#include "common/error.h"
#include "driver/records.h"
#include "settings/time_logic.h"

namespace ts::app {

inline constexpr const char* kTimeFormatErrorText = "Некорректный формат времени.\nОжидается: ДД.ММ.ГГГГ ЧЧ:ММ:СС";

// The PC's local time now.
settings::WallTime pcWallTime();

// The device's time in the display layout, and a wall time as the device's.
std::string displayTimeOf(const driver::DateTime& time);
driver::DateTime deviceTimeOf(settings::WallTime time);
settings::WallTime wallTimeOf(const driver::DateTime& time);

// The colour of a CompareTimes status: 0 green (0, 128, 0), 1 red, 2 black.
Rgb clockStatusColour(int status);

// The colour of "Время ККТ:" against the target time.
Rgb kktClockColour(const std::string& kktTime, settings::WallTime target);

// The PC-clock step's colour: none when the target text does not parse, so
// the label keeps its colour.
std::optional<Rgb> kktClockColour(const std::string& kktTime, const std::string& targetText);

// The device-clock step: the shown device time plus one second; none when the
// text is a status ("Нет подключения"), which does not advance.
std::optional<std::string> advanceDeviceClock(const std::string& kktTime);

// The text of "Установить:" as the time to send; kTimeFormatErrorText when it
// is not DD.MM.YYYY HH:MM:SS, zero-padded, naming a real date.
Result<driver::DateTime> parseTimeToSet(const std::string& text);

}  // namespace ts::app

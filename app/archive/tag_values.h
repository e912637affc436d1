// The values of document tags as the FN writes them and as people read them:
// sums, dates and coded words.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/archive/document_tags.h"

namespace ts::app {

// A sum in kopecks: integer kopecks ("123450"), or roubles with a point or a
// comma and at most two decimals ("1234.50", "1234,5"). Nothing otherwise.
std::optional<int64_t> kopecksOf(std::string_view text);

// Roubles with two decimals and a comma: 123450 → "1234,50", -5 → "-0,05".
std::string roublesText(int64_t kopecks);

// A T1012 date and time read as "dd.mm.yyyy hh:mm"; the text unchanged when
// it is not a date the FN writes.
std::string readableDateTime(std::string_view text);
// The same as "yyyy-mm-ddThh:mm:ss" (ISO 8601), for files read by programs.
std::string isoDateTime(std::string_view text);

// The value as people read it: sums in roubles, dates dd.mm.yyyy hh:mm, coded
// values in words; a value that does not read as its kind stays as written.
std::string readableValue(const DocumentTag& tag, std::string_view text);

}  // namespace ts::app

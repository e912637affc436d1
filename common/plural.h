// Russian plural forms for the counts the program prints: 1 документ,
// 2 документа, 5 документов; 11–14 take the "many" form.
#pragma once

#include <cstdint>
#include <string>

namespace ts {

// The three forms of one noun: for 1 (and 21, 101…), for 2–4 (and 22–24…), for the rest.
struct PluralForms {
    const char* one;
    const char* few;
    const char* many;
};

// The form that goes with `n` (its sign ignored).
const char* pluralForm(int64_t n, const PluralForms& forms);

// "n form": "1 документ", "3 документа", "11 документов".
std::string countOf(int64_t n, const PluralForms& forms);

// The nouns the program counts, named once.
inline constexpr PluralForms kDocuments{"документ", "документа", "документов"};
inline constexpr PluralForms kUnsentDocuments{"неотправленный документ", "неотправленных документа",
                                              "неотправленных документов"};
inline constexpr PluralForms kProfiles{"профиль", "профиля", "профилей"};
inline constexpr PluralForms kSettings{"настройка", "настройки", "настроек"};
inline constexpr PluralForms kFindings{"замечание", "замечания", "замечаний"};
inline constexpr PluralForms kGroups{"группа", "группы", "групп"};
inline constexpr PluralForms kRegisters{"ККТ", "ККТ", "ККТ"};
inline constexpr PluralForms kDays{"день", "дня", "дней"};

}  // namespace ts

/*
 * Holds the fixed tables behind the tag and type lookups: the common tags in read-out order with
 * their code-word lists, and the document type names. Every lookup is a linear scan that returns
 * the first exact match or nullptr. documentTags hands out the tag table in its declared order,
 * and that order decides the order of a read document's fields.
 */
#include "app/archive/document_tags.h"

#include <array>

namespace ts::app {
namespace {

// Words for the calculation-sign tag's codes, attached to that tag in kTags; a code not listed has
// no word here.
constexpr std::array kCalculationSigns{
    CodeWord{1, "приход"},
    CodeWord{2, "возврат прихода"},
    CodeWord{3, "расход"},
    CodeWord{4, "возврат расхода"},
};

// Words for the tax-system tag's codes, attached to that tag in kTags.
constexpr std::array kTaxSystems{
    CodeWord{1, "ОСН"},
    CodeWord{2, "УСН доход"},
    CodeWord{4, "УСН доход минус расход"},
    CodeWord{8, "ЕНВД"},
    CodeWord{16, "ЕСХН"},
    CodeWord{32, "ПСН"},
};

// In the order a document is read out: who and when, then the money, then the rest.
constexpr std::array kTags{
    DocumentTag{"T1012", "dateTime", "Дата и время", TagValue::DateTime},
    DocumentTag{"T1040", "documentNumber", "Номер ФД", TagValue::Integer},
    DocumentTag{"T1041", "fn", "ФН", TagValue::Text},
    DocumentTag{"T1077", "fiscalSign", "ФП", TagValue::Text},
    DocumentTag{"T1038", "shift", "Смена", TagValue::Integer},
    DocumentTag{"T1042", "receiptNumber", "Чек за смену", TagValue::Integer},
    DocumentTag{"T1054", "calculationSign", "Признак расчёта", TagValue::Integer, kCalculationSigns},
    DocumentTag{"T1020", "total", "Итог", TagValue::Kopecks},
    DocumentTag{"T1031", "cash", "Наличными", TagValue::Kopecks},
    DocumentTag{"T1081", "electronic", "Безналичными", TagValue::Kopecks},
    DocumentTag{"T1215", "prepaid", "Предоплатой (аванс)", TagValue::Kopecks},
    DocumentTag{"T1216", "credit", "Постоплатой (кредит)", TagValue::Kopecks},
    DocumentTag{"T1217", "other", "Встречным предоставлением", TagValue::Kopecks},
    DocumentTag{"T1055", "taxSystem", "Система налогообложения", TagValue::Integer, kTaxSystems},
    DocumentTag{"T1021", "operator", "Кассир", TagValue::Text},
    DocumentTag{"T1203", "operatorInn", "ИНН кассира", TagValue::Text},
    DocumentTag{"T1118", "receiptsInShift", "Чеков за смену", TagValue::Integer},
    DocumentTag{"T1097", "unsentDocuments", "Непереданных ФД", TagValue::Integer},
    DocumentTag{"T1048", "organization", "Пользователь", TagValue::Text},
    DocumentTag{"T1018", "inn", "ИНН пользователя", TagValue::Text},
    DocumentTag{"T1009", "address", "Адрес расчётов", TagValue::Text},
    DocumentTag{"T1187", "place", "Место расчётов", TagValue::Text},
    DocumentTag{"T1037", "rnm", "Регистрационный номер ККТ", TagValue::Text},
    DocumentTag{"T1013", "kktSerial", "Заводской номер ККТ", TagValue::Text},
};

// A document type code and its Russian name; only kTypes and findType use it.
struct DocumentType {
    int64_t type;
    std::string_view name;
};

constexpr std::array kTypes{
    DocumentType{1, "Отчёт о регистрации"},
    DocumentType{2, "Отчёт об открытии смены"},
    DocumentType{3, "Кассовый чек"},
    DocumentType{4, "Бланк строгой отчётности"},
    DocumentType{5, "Отчёт о закрытии смены"},
    DocumentType{6, "Отчёт о закрытии фискального накопителя"},
    DocumentType{7, "Подтверждение оператора"},
    DocumentType{11, "Отчёт об изменении параметров регистрации"},
    DocumentType{21, "Отчёт о текущем состоянии расчётов"},
    DocumentType{31, "Кассовый чек коррекции"},
    DocumentType{41, "Бланк строгой отчётности коррекции"},
};

// Linear search that returns nullptr for a code not in kTypes, which both name functions turn into
// their fallback.
const DocumentType* findType(int64_t type) {
    for (const DocumentType& t : kTypes) {
        if (t.type == type) return &t;
    }
    return nullptr;
}

}  // namespace

// The whole table in its declared order, as a view of static storage that lives as long as the
// program.
std::span<const DocumentTag> documentTags() { return kTags; }

// Compares keys exactly, case included; a key held by no tag gives nullptr.
const DocumentTag* documentTagByKey(std::string_view key) {
    for (const DocumentTag& t : kTags) {
        if (t.key == key) return &t;
    }
    return nullptr;
}

// The same scan by XML element name, so T1041 gives the FN tag.
const DocumentTag* documentTagByTag(std::string_view tag) {
    for (const DocumentTag& t : kTags) {
        if (t.tag == tag) return &t;
    }
    return nullptr;
}

// The returned view points into kTypes or at a literal, so it stays valid after the call.
std::string_view documentTypeName(int64_t type) {
    const DocumentType* known = findType(type);
    return known ? known->name : "Документ";
}

// Returns a built string because the unknown case appends the number.
std::string documentTypeText(int64_t type) {
    const DocumentType* known = findType(type);
    return known ? std::string(known->name) : "Документ " + std::to_string(type);
}

}  // namespace ts::app

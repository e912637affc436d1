// A closed receipt as the FN files it, and what it adds to the shift's
// totals: one form for receipts sold at the register and for those of an
// archive made in one go.
#pragma once

#include <string>
#include <vector>

#include "sim/fiscal_documents.h"
#include "sim/register_core.h"

namespace ts::sim {

// The receipt's lines: the calculation sign (1054), its items on paper, the
// total (1020) and the payments by kind — cash 1031, electronic 1081, prepaid
// 1215, credit 1216, other 1217 — in whole kopecks, as the FN keeps sums (the
// paper shows roubles), the tax system (1055), the cashier (1021) and the
// shift (1038).
std::vector<DocumentRow> receiptRows(const OpenReceipt& receipt, const std::string& cashier, int64_t shift);

int64_t receiptTotal(const OpenReceipt& receipt);
int64_t paidTotal(const OpenReceipt& receipt);

// The shift's counters after the receipt.
void countReceipt(ShiftState& shift, const OpenReceipt& receipt);

}  // namespace ts::sim

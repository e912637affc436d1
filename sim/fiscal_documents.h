// Fiscal documents of the simulated FN: making one (archive, unsent queue,
// printed form), reading the archive's bytes, and the message each document
// becomes for the OFD.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/error.h"
#include "sim/register_core.h"

namespace ts::sim {

// One line of a document: printed as "label value" when the label is set,
// stored as <T{tag}>value</T{tag}> when the tag is set.
struct DocumentRow {
    std::string label;
    std::string tag;
    std::string value;
};

// Numbers, stamps and signs the document, files it in the archive and the
// unsent queue, and leaves its printed form for the next PRINT.
const ArchiveDocument& issueDocument(Device& device, int64_t type, const std::vector<DocumentRow>& rows);
// The same made at `wallTime` without a printed form, as documents of an
// archive made in one go are.
ArchiveDocument& fileDocument(Device& device, int64_t type, const std::vector<DocumentRow>& rows, int64_t wallTime);

// Found by its number at once: an FN's archive is numbered without gaps.
const ArchiveDocument* findDocument(const RegisterState& state, int64_t number);
const std::vector<uint8_t>& archiveBytesOf(const ArchiveDocument& doc);  // the XML in Windows-1251
void storeDocumentBytes(ArchiveDocument& doc);  // encodes the XML once
Result<std::vector<uint8_t>> readArchive(const RegisterState& state, uint64_t offset, int64_t length);

// The document as the FN keeps it for the OFD: the TLV data a container
// carries.
std::vector<uint8_t> ofdDocumentOf(const ArchiveDocument& doc, const FnState& fn);

// Documents with an odd number reach the OFD as a complete FN–OFD message
// (header and a container around the document); the others as the bare
// document, which the program wraps itself.
std::vector<uint8_t> ofdMessageFor(const ArchiveDocument& doc, const FnState& fn);

// A fresh FN in place of the current one: empty archive and queue.
void installFreshFn(Device& device, std::string serial);

}  // namespace ts::sim

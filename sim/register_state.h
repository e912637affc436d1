// Everything the simulated register remembers across restarts, and its JSON
// form for --state files.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/error.h"
#include "sim/settings_groups.h"

namespace ts::sim {

struct Identity {
    std::string model = "Orvek-01Ф";
    std::string firmware = "3.2.17";
    std::string serial = "0493001234";
    std::string mac = "00-22-00-4A-1B-2C";
};

struct HeaderLine {
    std::string text;
    std::string form = "000000";
};

inline constexpr int kHeaderCount = 4;  // 1 header, 2 after the cashier, 3 footer, 4 end of receipt
inline constexpr int kHeaderLines = 10;

// FN phases, written in hexadecimal in the FN status.
inline constexpr int kPhaseReady = 0x1;     // ready for fiscalization
inline constexpr int kPhaseFiscal = 0x3;    // registered
inline constexpr int kPhaseClosed = 0x7;    // archive closed, documents still to send
inline constexpr int kPhaseArchived = 0xF;  // archive closed and everything sent

struct FnState {
    std::string serial = "7281440500123456";
    std::string ffd = "4";  // FFD 1.2
    int phase = kPhaseReady;
    std::string valid;  // 2027-03-15; set when the FN is installed
    std::string edition = "ФН-1.2 36";
    int64_t lastFd = 0;
    unsigned flags = 0;  // warning flags: urgent replacement, resources, memory, OFD time-out
};

// The registration exactly as GET REG='?' answers it.
struct Registration {
    std::map<std::string, std::string> attributes;
    std::map<std::string, std::string> elements;
    int64_t count = 0;  // registrations and re-registrations made
};

struct ShiftState {
    int64_t number = 0;
    bool open = false;
    int64_t receipts = 0;
    int64_t incomeCount = 0, incomeKopecks = 0;
    int64_t payoutCount = 0, payoutKopecks = 0;
    int64_t cashKopecks = 0;
    int64_t openedAt = 0;  // device clock when the shift was opened
};

// Fiscal document types as the register reports the last one.
enum DocumentType : int64_t {
    kDocRegistration = 1,
    kDocShiftOpen = 2,
    kDocReceipt = 3,
    kDocShiftClose = 5,
    kDocArchiveClose = 6,
    kDocReregistration = 11,
    kDocCorrection = 31,
};

struct ArchiveDocument {
    int64_t number = 0;
    int64_t type = 0;
    int64_t wallTime = 0;  // device clock when it was made
    std::string fiscalSign;
    uint64_t offset = 0;             // where its bytes lie in the archive
    std::string xml;                 // UTF-8; stored in Windows-1251 on the FN
    std::vector<std::string> paper;  // its printed form
    std::vector<uint8_t> stored;     // the xml in Windows-1251; not saved, made again on loading
};

struct RegisterState {
    Identity identity;
    int64_t clockOffset = 0;  // device clock minus host wall clock, seconds
    SettingsValues settings;
    std::vector<std::vector<HeaderLine>> headers;  // kHeaderCount × kHeaderLines
    FnState fn;
    Registration registration;
    ShiftState shift;
    std::vector<ArchiveDocument> archive;
    std::vector<int64_t> unsent;  // numbers of documents the OFD has not confirmed, oldest first
    std::map<std::string, int64_t> images;  // uploaded image number → size in bytes
};

std::vector<std::vector<HeaderLine>> emptyHeaders();

// The JSON text of a state, and back. Keys absent from the text keep the
// values `defaults` has; the archive's stored bytes are made from its XML.
std::string stateToJson(const RegisterState& state);
Result<RegisterState> stateFromJson(const std::string& text, const RegisterState& defaults);

// Whole-file save through a synced temporary file and a rename, so a crash
// never leaves half a state behind.
Error saveStateFile(const std::string& path, const RegisterState& state);
// An absent file is not an error: the result is then `defaults`.
Result<RegisterState> loadStateFile(const std::string& path, const RegisterState& defaults);

}  // namespace ts::sim

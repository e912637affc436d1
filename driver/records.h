// Plain records filled from the device's answers and written into its commands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/bytes.h"

namespace ts::driver {

using ts::Bytes;

// The device's wall-clock time; it carries no time zone of its own.
struct DateTime {
    int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
    bool operator==(const DateTime&) const = default;
};

struct VersionInfo {
    std::string Version;  // firmware version (VER)
    std::string Serial;   // serial number (SERIAL)
    std::string Mac;      // MAC address (MAC)
};

struct CashierInfo {
    std::string Name;
    std::string Inn;
};

struct FiscalInfo {
    std::string ModelName, SerialNumber, RNM, OrganizationName, Address, Inn, FnSerial,
        RegistrationDate, FdNumber, FnEndDate, OfdName, SoftwareDate, FfdVersion, FnExecution,
        FnEdition;
    bool AttributeExcise = false;
    bool AttributeMarked = false;
};

struct FnStatus {
    std::string Serial, Ffd, Phase, Valid;
    int64_t LastFD = 0;
    std::string Flag, Edition, Power;
    bool LastFDGiven = false;  // LAST was in the answer: a missing one reads as 0, which is no document number
};

struct ShiftOfdInfo {
    int64_t Count = 0;  // documents not yet sent to the OFD
    int64_t First = 0;  // number of the first of them
    std::string Date, Time;
};

struct ShiftStatus {
    int64_t ShiftNum = 0;
    std::string State;  // "1" — the shift is open
    int64_t Count = 0;
    int64_t FdNum = 0;
    int64_t KeyValid = 0;
    // When the open shift began ("2024-03-15", "09:05:00"); empty when the
    // register does not say.
    std::string Date, Time;
    ShiftOfdInfo Ofd;
};

struct CountTotal {
    std::string Count, Total;
};
struct CashTotal {
    std::string Total;
};
struct ShiftTotals {
    int64_t ShiftNum = 0;
    CountTotal Income, Payout;
    CashTotal Cash;
};

struct OfdExchangeStatus {
    int64_t Count = 0, FirstDoc = 0;
    std::string Date, Time;
};

struct MarkingStatus {
    int64_t MarkState = 0, Keep = 0;
    std::string Flag;
    int64_t Notice = 0, Holds = 0, Pending = 0, Warning = 0;
};

struct TaxRates {
    std::string T1, T2, T3, T4, T5, T6, T7, T8, T9, T10;
};

// Options b0 to b9. The fields are lower-case like the device's attributes:
// <termios.h> (pulled in by Asio) defines B0 as a macro.
struct DeviceOptions {
    int64_t b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0, b7 = 0, b8 = 0, b9 = 0;
    bool operator==(const DeviceOptions&) const = default;
};

struct OfdSettings {
    std::string Addr;
    int64_t Port = 0;
    std::string Client;
    int64_t TimerFN = 0, TimerOFD = 0;
    bool operator==(const OfdSettings&) const = default;
};

struct LanSettings {
    std::string Addr;
    int64_t Port = 0;
    std::string Mask, Dns, Gw;
    bool operator==(const LanSettings&) const = default;
};

struct PrinterSettings {
    std::string Model;
    int64_t BaudRate = 0, Paper = 0, Font = 0, Width = 0, Length = 0;
    bool operator==(const PrinterSettings&) const = default;
};

struct DrawerSettings {
    int64_t Pin = 0, Rise = 0, Fall = 0;
    bool operator==(const DrawerSettings&) const = default;
};

struct ServerSettings {
    std::string Addr, Okp;
    int64_t Port = 0;
    bool operator==(const ServerSettings&) const = default;
};

struct OismSettings {
    std::string Addr;
    int64_t Port = 0;
    bool operator==(const OismSettings&) const = default;
};

// A header holds at most this many lines (numbered 0 to 9).
inline constexpr size_t kMaxHeaderLines = 10;

// One printed header or footer line.
struct ClicheLineData {
    std::string Text;
    std::string Format;
    bool operator==(const ClicheLineData&) const = default;
};

struct RegistrationRequest {
    bool IsReregistration = false;
    std::string Base;
    std::string RNM, Inn, FfdVer, TaxSystems, TaxSystemBase, AutomatNumber;
    bool InternetCalc = false, Service = false, BSO = false, Lottery = false, Gambling = false,
         Excise = false, Marking = false, PawnShop = false, Insurance = false, Catering = false,
         Wholesale = false, Vending = false, AutomatMode = false, AutonomousMode = false,
         Encryption = false, PrinterAutomat = false;
    std::string OrgName, Address, Place, OfdName, OfdInn, FnsSite, SenderEmail;
};

struct RegResponse {
    std::string FdNumber;  // FD
    std::string FpNumber;  // T1077
};

struct CloseFnResult {
    int64_t FD = 0;
    std::string FP;
    // Why the closing report did not print; empty when it did. The archive
    // is closed and the document made either way.
    std::string PrintFailure;
};

struct RegData {
    std::string RNM, Inn, FfdVer, RegDate, RegTime, RegNumber, FdNumber, FpNumber, Base,
        TaxSystems, TaxBase;
    uint32_t ModeMask = 0, ExtModeMask = 0;
    std::string MarkAttr, ExciseAttr, InternetAttr, ServiceAttr, BsoAttr, LotteryAttr,
        GamblingAttr, PawnAttr, InsAttr, DineAttr, OptAttr, VendAttr, AutoModeAttr, AutoNumAttr,
        AutonomAttr, EncryptAttr, PrintAutoAttr, OrgName, Address, Place, OfdName, OfdInn, Site,
        EmailSender, AutoNumTag;
    // Filled by the caller from other queries, never from the answer.
    std::string FnSerial, FnEdition, PrinterSerial;
};

struct ItemPosition {
    std::string Name;
    double Price = 0;
    double Quantity = 0;
    int64_t Tax = 0;
};

struct PaymentInfo {
    int64_t Type = 0;
    double Sum = 0;
};

// One block of a message for the OFD, with the LENGTH the device reported.
struct OfdBlock {
    Bytes Data;
    int64_t Length = 0;
};

}  // namespace ts::driver

// The health command's three outputs: an aligned table (one row per
// register), csv (one row per finding) and json (a list of registers). Rows
// are written as registers finish, so a long fleet holds no report longer
// than it takes to write it, and a register that hangs delays only its own.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/health/health.h"

namespace ts::cli {

struct CheckedRegister {
    std::string target;  // as the user wrote it
    app::HealthReport report;
};

class HealthWriter {
public:
    virtual ~HealthWriter() = default;
    // The header, before any register.
    virtual void begin(std::ostream& out) = 0;
    // One register's row (or rows), written at once.
    virtual void add(std::ostream& out, const CheckedRegister& checked) = 0;
    // What closes the output, after the last register.
    virtual void end(std::ostream& out) = 0;
};

// "table", "csv" or "json"; nullptr for any other name. The table's columns
// take their widths from `targets` (all known before any register answers)
// and from the widest level word; a longer serial number gets its two spaces.
std::unique_ptr<HealthWriter> healthWriter(const std::string& format, const std::vector<std::string>& targets);

}  // namespace ts::cli

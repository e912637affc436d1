// A bare pseudo-terminal pair for tests that read and write the raw bytes
// of the serial link themselves.
#pragma once

#include <chrono>
#include <string>

namespace ts::testsupport {

class RawPty {
public:
    RawPty();
    ~RawPty();
    bool ok() const { return master_ >= 0; }
    const std::string& slavePath() const { return slavePath_; }

    // Reads what arrived within `wait`.
    std::string read(std::chrono::milliseconds wait);
    // Reads until `count` bytes arrived or `wait` passed.
    std::string readBytes(size_t count, std::chrono::milliseconds wait);
    void write(const std::string& bytes);

private:
    int master_ = -1;
    int slaveKeeper_ = -1;
    std::string slavePath_;
};

}  // namespace ts::testsupport

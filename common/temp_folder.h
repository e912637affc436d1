// A fresh folder of its own under the system's temporary folder, removed with
// everything in it when the object goes.
#pragma once

#include <string>

#include "common/error.h"

namespace ts {

class TempFolder {
public:
    // "<temp>/<prefix>XXXXXXXX", a name no other folder had.
    static Result<TempFolder> create(const std::string& prefix);

    TempFolder(TempFolder&& other) noexcept;
    TempFolder& operator=(TempFolder&&) = delete;
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder();

    const std::string& path() const { return path_; }
    // The path of `name` inside it.
    std::string file(const std::string& name) const;

private:
    explicit TempFolder(std::string path) : path_(std::move(path)) {}
    std::string path_;  // UTF-8; empty once moved from
};

}  // namespace ts

// An advisory lock on "<file>.lock", held by every program saving the
// profiles store across its read-merge-write, so that two of them never write
// over each other's new profiles. A holder that keeps it for seconds is
// stuck, and the save fails rather than wait for ever. flock on Linux,
// LockFileEx on Windows (store_lock_posix.cpp, store_lock_windows.cpp).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "common/error.h"

namespace ts::app {

class StoreLock {
public:
    static constexpr auto kPatience = std::chrono::seconds(5);

    // Waits up to kPatience; error() tells whether the lock was taken.
    explicit StoreLock(const std::string& storePath);
    ~StoreLock();  // releases the lock
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

    const Error& error() const { return error_; }

private:
    std::string path_;
    // The lock file's descriptor, or its HANDLE on Windows; -1 (also
    // INVALID_HANDLE_VALUE) while there is none.
    std::intptr_t handle_ = -1;
    Error error_;
};

}  // namespace ts::app

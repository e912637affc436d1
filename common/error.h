// Error values shared by every layer: no exceptions cross a layer boundary.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace ts {

// An error value. A default-constructed Error means success; `if (err)` reads
// "there is an error". `kind` is an optional tag that survives wrapping, so a
// caller can still ask "is this a CRC mismatch?" after context was added.
// An Error that is returned must be looked at or visibly dropped with (void).
class [[nodiscard]] Error {
public:
    Error() = default;
    explicit Error(std::string message, int kind = 0)
        : failed_(true), message_(std::move(message)), kind_(kind) {}

    // "context: inner" — the context first, the inner text after ": ".
    static Error wrap(const std::string& context, const Error& inner) {
        return Error(context + ": " + inner.message_, inner.kind_);
    }

    explicit operator bool() const { return failed_; }
    bool failed() const { return failed_; }
    const std::string& message() const { return message_; }
    int kind() const { return kind_; }
    bool is(int kind) const { return failed_ && kind_ == kind && kind != 0; }

private:
    bool failed_ = false;
    std::string message_;
    int kind_ = 0;
};

// A value or an error. value() is read only after ok(): reading the value of
// a failed result stops the program with the error's message.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : value_(std::move(value)) {}
    Result(Error error) : error_(std::move(error)) {}

    bool ok() const { return !error_.failed(); }
    const Error& error() const { return error_; }
    T& value() {
        checkValue();
        return *value_;
    }
    const T& value() const {
        checkValue();
        return *value_;
    }
    T valueOr(T fallback) const { return ok() ? *value_ : std::move(fallback); }

private:
    void checkValue() const {
        if (value_) return;
        std::fprintf(stderr, "ts::Result::value() read on an error: %s\n", error_.message().c_str());
        std::abort();
    }

    std::optional<T> value_;
    Error error_;
};

}  // namespace ts

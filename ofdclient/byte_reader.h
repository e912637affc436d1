// Sequential reading of received bytes that can never step past the end:
// every read either yields what was asked for or reports that it is not there.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace ts::ofd {

class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> data) : data_(data) {}

    std::size_t remaining() const { return data_.size() - pos_; }

    // Exactly n bytes, or nothing (the position does not move then).
    std::optional<std::span<const std::uint8_t>> bytes(std::size_t n) {
        if (n > remaining()) return std::nullopt;
        auto out = data_.subspan(pos_, n);
        pos_ += n;
        return out;
    }

    // Up to n bytes: fewer when the input ends first.
    std::span<const std::uint8_t> upTo(std::size_t n) {
        std::size_t take = n < remaining() ? n : remaining();
        auto out = data_.subspan(pos_, take);
        pos_ += take;
        return out;
    }

    template <std::size_t N>
    std::optional<std::array<std::uint8_t, N>> array() {
        auto span = bytes(N);
        if (!span) return std::nullopt;
        std::array<std::uint8_t, N> out{};
        for (std::size_t i = 0; i < N; ++i) out[i] = (*span)[i];
        return out;
    }

    std::optional<std::uint8_t> u8() {
        auto span = bytes(1);
        if (!span) return std::nullopt;
        return (*span)[0];
    }

    std::optional<std::uint16_t> u16le() {
        auto span = bytes(2);
        if (!span) return std::nullopt;
        return static_cast<std::uint16_t>((*span)[0] | ((*span)[1] << 8));
    }

    std::optional<std::uint32_t> u32le() {
        auto span = bytes(4);
        if (!span) return std::nullopt;
        std::uint32_t value = 0;
        for (int i = 3; i >= 0; --i) value = value << 8 | (*span)[static_cast<std::size_t>(i)];
        return value;
    }

private:
    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
};

}  // namespace ts::ofd

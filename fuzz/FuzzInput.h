// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The fuzzer's bytes taken from the front, piece by piece. Past the end everything reads as
// zero and Exhausted() says so, so a target always terminates.
class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    bool Exhausted() const { return m_pos >= m_size; }
    std::size_t Left() const { return m_size - std::min(m_pos, m_size); }

    std::uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }

    std::vector<std::uint8_t> Bytes(std::size_t n) {
        const std::size_t take = std::min(n, Left());
        std::vector<std::uint8_t> out(m_data + m_pos, m_data + m_pos + take);
        m_pos += take;
        return out;
    }

    // A length byte, then that many bytes.
    std::string Text() {
        const std::size_t n = Byte();
        const auto bytes = Bytes(n);
        return {bytes.begin(), bytes.end()};
    }

    int Int() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            v = v << 8 | Byte();
        }
        return static_cast<int>(v);
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// A failed property: abort, so libFuzzer keeps the input as a crash.
#define FUZZ_CHECK(cond)                                                                           \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__);    \
            __builtin_abort();                                                                     \
        }                                                                                          \
    } while (false)

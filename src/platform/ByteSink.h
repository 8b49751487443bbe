// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <utility>

// Where a writer puts its bytes piece by piece, so that a long output is never held whole:
// a file being written, or a string when the bytes themselves are wanted.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual void Write(std::string_view bytes) = 0;

protected:
    ByteSink() = default;
    ByteSink(const ByteSink&) = default;
    ByteSink& operator=(const ByteSink&) = default;
};

class StringSink final : public ByteSink {
public:
    // expected: about how many bytes will come, so that the string grows once.
    explicit StringSink(std::size_t expected = 0) { m_bytes.reserve(expected); }

    void Write(std::string_view bytes) override { m_bytes.append(bytes); }
    std::string Take() { return std::move(m_bytes); }

private:
    std::string m_bytes;
};

// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows-1251 codec both ways: every byte string survives a trip through UTF-8 (except
// 0x98, which has no character), and every UTF-8 text it accepts comes back unchanged.
#include "fuzz/FuzzInput.h"
#include "platform/Cp1251.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const std::string utf8 = cp1251::ToUtf8(bytes);
    const auto back = cp1251::FromUtf8(utf8);
    if (bytes.find('\x98') == std::string_view::npos) {
        FUZZ_CHECK(back && *back == bytes);
        FUZZ_CHECK(cp1251::EncodedLength(utf8) == size);
    } else {
        FUZZ_CHECK(!back);
    }

    // The same bytes taken as UTF-8 typed by a user.
    if (const auto encoded = cp1251::FromUtf8(bytes)) {
        FUZZ_CHECK(cp1251::ToUtf8(*encoded) == bytes);
        FUZZ_CHECK(cp1251::EncodedLength(bytes) == encoded->size());
    } else {
        FUZZ_CHECK(!cp1251::EncodedLength(bytes));
    }
    return 0;
}

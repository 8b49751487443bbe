// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <string>

// Lowercase hex SHA-256 of the bytes: how the archive, the comparison and the reports name a
// run's exact bytes.
std::string Sha256Hex(std::span<const std::uint8_t> bytes);

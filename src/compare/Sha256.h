// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <string>

// Lowercase hex SHA-256 of the bytes (FIPS 180-4), in plain C++ so that the study needs no Qt.
std::string Sha256HexOf(std::span<const std::uint8_t> bytes);

// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Sha256.h"

#include <QByteArrayView>
#include <QCryptographicHash>

// Hashes the span in one call. toHex gives 64 lowercase digits, and an empty span gives the hash
// of empty input.
std::string Sha256Hex(std::span<const std::uint8_t> bytes) {
    const QByteArray digest =
        QCryptographicHash::hash(QByteArrayView(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<qsizetype>(bytes.size())),
                                 QCryptographicHash::Sha256);
    return digest.toHex().toStdString();
}

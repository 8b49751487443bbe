// SPDX-License-Identifier: GPL-3.0-or-later
#include "recording/RecordingFile.h"

#include "platform/AtomicFile.h"
#include "platform/FileErrorText.h"

#include <algorithm>
#include <array>
#include <cerrno>

namespace {

std::int16_t GetSample(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[at]) |
                                     static_cast<std::uint16_t>(bytes[at + 1] << 8));
}

// Reads up to want bytes; fewer only at the end of the stream or on a read error.
std::size_t ReadSome(std::istream& in, std::uint8_t* into, std::size_t want) {
    // gcount counts the bytes that did arrive even when the read stops early and sets eofbit and
    // failbit, so a short file gives a short count rather than zero.
    in.read(reinterpret_cast<char*>(into), static_cast<std::streamsize>(want));
    return static_cast<std::size_t>(in.gcount());
}

// Only a bad stream overrides the given status. End of stream sets eofbit and failbit but not
// badbit, so a short file keeps Truncated or Empty. errno is taken as it stands, which is why
// ReadRecording clears it first, and EIO is used when it is still zero.
RecordingReadResult Stopped(std::istream& in, RecordingReadStatus status) {
    RecordingReadResult result;
    if (in.bad()) {
        result.status = RecordingReadStatus::ReadError;
        result.errnoValue = errno != 0 ? errno : EIO;
    } else {
        result.status = status;
    }
    return result;
}

} // namespace

// An odd trailing byte is dropped, and the cap applies after halving: 7 bytes hold 3 samples, and
// 70,000 bytes are capped at 32,767.
std::size_t SamplesHeld(std::span<const std::uint8_t> data) {
    return std::min<std::size_t>(data.size() / 2, kMaxRecordingSamples);
}

std::optional<std::vector<std::int16_t>> SamplesFromLogger(const LoggerConfig& config,
                                                           std::span<const std::uint8_t> data) {
    const std::size_t n = config.recordedCount;
    // This bound keeps every index 2 * i + 1 in the loop below inside data. A recordedCount of 0
    // gives an empty vector, not nothing.
    if (n > SamplesHeld(data)) {
        return std::nullopt;
    }
    const bool fahrenheit = IsFahrenheit(config);
    std::vector<std::int16_t> samples(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::int16_t raw = GetSample(data, 2 * i);
        samples[i] = fahrenheit ? ToFahrenheitTenths(raw) : raw;
    }
    return samples;
}

std::string RecordingPathFor(const std::string& chosenPath) {
    // An empty chosenPath contains no ".rec0", so it becomes ".rec0" alone.
    if (chosenPath.find(kRecordingExtension) != std::string::npos) {
        return chosenPath;
    }
    return chosenPath + kRecordingExtension;
}

// Magic and block alone make 67 bytes, so an empty result can only mean the count mismatch.
std::vector<std::uint8_t> EncodeRecording(const Recording& recording) {
    if (recording.samples.size() != recording.config.recordedCount) {
        return {};
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(kRecordingHeaderSize + 2 * recording.samples.size());
    bytes.insert(bytes.end(), std::begin(kRecordingMagic), std::end(kRecordingMagic));
    const ConfigBytes block = EncodeConfig(recording.config);
    bytes.insert(bytes.end(), block.begin(), block.end());
    // Low byte first, the order GetSample reads back: -200 becomes 0x38, 0xFF.
    for (const std::int16_t s : recording.samples) {
        const auto u = static_cast<std::uint16_t>(s);
        bytes.push_back(static_cast<std::uint8_t>(u & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    return bytes;
}

FileWriteResult WriteRecordingFile(const std::string& path, const Recording& recording) {
    const std::vector<std::uint8_t> bytes = EncodeRecording(recording);
    if (bytes.empty()) {
        return FileWriteResult{EINVAL};
    }
    return WriteFileAtomically(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

RecordingReadResult ReadRecording(std::istream& in) {
    // Cleared so that Stopped can tell an errno left by a failing read here from one left by
    // earlier code.
    errno = 0;
    std::array<std::uint8_t, kRecordingHeaderSize> header{};
    const std::size_t got = ReadSome(in, header.data(), header.size());
    if (got == 0) {
        return Stopped(in, RecordingReadStatus::Empty);
    }
    // Only as many magic bytes as arrived are compared: a 2-byte file "TV" goes on to Truncated,
    // while "TX" is WrongMagic.
    const std::size_t magicBytes = std::min(got, sizeof kRecordingMagic);
    if (!std::equal(header.begin(), header.begin() + static_cast<std::ptrdiff_t>(magicBytes),
                    std::begin(kRecordingMagic))) {
        return Stopped(in, RecordingReadStatus::WrongMagic);
    }
    if (got < header.size()) {
        return Stopped(in, RecordingReadStatus::Truncated);
    }
    // The block starts right after the three magic bytes and fills the rest of the header.
    const LoggerConfig config =
        DecodeConfig(std::span<const std::uint8_t, kConfigSize>(header.data() + 3, kConfigSize));
    const std::uint32_t n = config.recordedCount;
    // Refused before any sample buffer is made; the count is passed on for the message.
    if (n > kMaxRecordingSamples) {
        RecordingReadResult result = Stopped(in, RecordingReadStatus::TooManySamples);
        result.countedSamples = n;
        return result;
    }

    // Under 64 KiB whatever the block claims; the samples are kept only once all are there.
    const std::size_t want = 2 * std::size_t{n};
    std::vector<std::uint8_t> bytes(want);
    // A partial run of samples is dropped whole; bytes past the last sample are left unread in the
    // stream.
    if (ReadSome(in, bytes.data(), want) < want) {
        return Stopped(in, RecordingReadStatus::Truncated);
    }
    std::vector<std::int16_t> samples(n);
    for (std::size_t i = 0; i < n; ++i) {
        samples[i] = GetSample(bytes, 2 * i);
    }
    RecordingReadResult result;
    result.status = RecordingReadStatus::Ok;
    result.recording.config = config;
    result.recording.samples = std::move(samples);
    return result;
}

std::string UnexpectedFormatText(const std::string& path) {
    return "Неожиданный формат файла " + path + ": он обрывается раньше конца записи.";
}

std::string RecordingReadMessage(const RecordingReadResult& result, const std::string& path) {
    switch (result.status) {
    case RecordingReadStatus::WrongMagic:
        return kWrongMagicText;
    case RecordingReadStatus::Truncated:
        return UnexpectedFormatText(path);
    case RecordingReadStatus::ReadError:
        return FileErrorText(result.errnoValue, path);
    case RecordingReadStatus::TooManySamples:
        // With a count of 40000 this names the file, 40000 and 32767.
        return "Файл " + path + " поврежден: в нем указано " +
               std::to_string(result.countedSamples) + " значений, а логгер хранит не больше " +
               std::to_string(kMaxRecordingSamples) + ".";
    case RecordingReadStatus::Ok:
    case RecordingReadStatus::Empty:
        break;
    }
    return {};
}

// SPDX-License-Identifier: GPL-3.0-or-later
// The .rec0 reader on arbitrary bytes: it never reads past its buffers, never grows memory
// with what the block merely claims, and a file it accepts is written again byte for byte.
#include "fuzz/FuzzInput.h"
#include "recording/RecordingFile.h"

#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    const RecordingReadResult result = ReadRecording(in);
    const std::string message = RecordingReadMessage(result, "/fuzz/run.rec0");

    switch (result.status) {
    case RecordingReadStatus::Ok: {
        FUZZ_CHECK(message.empty());
        const std::size_t n = result.recording.config.recordedCount;
        FUZZ_CHECK(result.recording.samples.size() == n);
        FUZZ_CHECK(n <= kMaxRecordingSamples);
        const auto encoded = EncodeRecording(result.recording);
        FUZZ_CHECK(encoded.size() == kRecordingHeaderSize + 2 * n);
        FUZZ_CHECK(encoded.size() <= size);
        FUZZ_CHECK(std::equal(encoded.begin(), encoded.end(), data));
        break;
    }
    case RecordingReadStatus::Empty:
        FUZZ_CHECK(size == 0 && message.empty());
        break;
    case RecordingReadStatus::WrongMagic:
    case RecordingReadStatus::Truncated:
        FUZZ_CHECK(!message.empty());
        break;
    case RecordingReadStatus::TooManySamples:
        FUZZ_CHECK(result.countedSamples > kMaxRecordingSamples);
        FUZZ_CHECK(message.find("/fuzz/run.rec0") != std::string::npos);
        break;
    case RecordingReadStatus::ReadError:
        FUZZ_CHECK(false); // a string stream has no read errors
        break;
    }
    return 0;
}

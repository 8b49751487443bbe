// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/EventChain.h"

#include <array>
#include <utility>

namespace {

// Both conversions walk this table, so a kind left out of it is written as "unknown" and read back
// as nothing.
constexpr std::array<std::pair<ArchiveEventKind, const char*>, 5> kKindTexts = {{
    {ArchiveEventKind::Added, "added"},
    {ArchiveEventKind::PlaceChanged, "place"},
    {ArchiveEventKind::Exported, "exported"},
    {ArchiveEventKind::Printed, "printed"},
    {ArchiveEventKind::Restored, "restored"},
}};

// Writes the length in bytes, a colon, the field and a newline, so "ab" becomes "2:ab\n"; a field
// that holds a colon or a newline cannot shift where the next field starts.
void AppendField(std::string& out, const std::string& field) {
    out += std::to_string(field.size());
    out += ':';
    out += field;
    out += '\n';
}

} // namespace

std::string EventKindText(ArchiveEventKind kind) {
    for (const auto& [k, text] : kKindTexts) {
        if (k == kind) {
            return text;
        }
    }
    return "unknown";
}

std::optional<ArchiveEventKind> EventKindFromText(const std::string& text) {
    for (const auto& [kind, t] : kKindTexts) {
        if (text == t) {
            return kind;
        }
    }
    return std::nullopt;
}

std::string EventHash(const ArchiveEvent& event, const std::string& runSha256) {
    // The fields follow a tagged first line in a fixed order. Changing the tag, the order or the
    // kind texts changes every hash, so no stored hash would match. A missing run id is an empty
    // field, which no number's text equals.
    std::string content = "termix-archive-event-1\n";
    AppendField(content, event.timeUtc);
    AppendField(content, event.user);
    AppendField(content, event.host);
    AppendField(content, event.runId ? std::to_string(*event.runId) : std::string());
    AppendField(content, runSha256);
    AppendField(content, EventKindText(event.kind));
    AppendField(content, event.detail);
    AppendField(content, event.previousHash);
    return Sha256Hex(
        std::span(reinterpret_cast<const std::uint8_t*>(content.data()), content.size()));
}

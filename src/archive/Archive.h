// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "archive/ServerLimits.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

// Where the archive lives: a SQLite file, or a PostgreSQL database a team shares.
struct ArchiveLocation {
    enum class Kind { Sqlite, Postgres };
    Kind kind = Kind::Sqlite;
    std::string sqlitePath; // Sqlite
    std::string user;       // Postgres; the rest of postgresql://user[:password]@host[:port]/db
    std::string password;
    std::string host; // a name, an address, or a folder holding the server's Unix socket
    int port = 5432;
    std::string database;
    // libpq's own parameters after the URI's '?' (sslmode=require, ...), in their order.
    std::vector<std::pair<std::string, std::string>> parameters;
    // How long to wait for the server; the URI's connect_timeout, keepalives_* and
    // tcp_user_timeout replace their part.
    ServerLimits limits;

    // How messages name the archive: the file's path, or the URI without its password and
    // its parameters.
    std::string DisplayName() const;
};

// A path (absolute or relative to the working folder) or a postgresql:// URI (the host may be
// percent-encoded, so a socket folder fits; libpq's parameters may follow '?'). Nothing for an
// empty text or a malformed URI.
std::optional<ArchiveLocation> ParseArchiveLocation(const std::string& text);

// Why ParseArchiveLocation refuses a text, when there is more to say than that it is neither a
// path nor a URI (an unknown parameter, a password in the parameters); else empty.
std::string ArchiveLocationFault(const std::string& text);

// A location as typed, fit for a message: a password in it, in the user's part or as a
// parameter, is replaced by "***".
std::string LocationWithoutPassword(const std::string& text);

// A location with any password taken out, as it may be kept in a settings file: the password
// comes from PostgreSQL's own places (~/.pgpass, PGPASSFILE, a service file, PGPASSWORD).
std::string LocationToKeep(const std::string& text);

// $XDG_DATA_HOME/termix/archive.sqlite, else ~/.local/share/termix/archive.sqlite.
std::string DefaultArchivePath();

// The one setting, strongest first: the command line's --archive, $TERMIX_ARCHIVE, the value in
// the program's own settings file, the default path. Empty texts count as absent.
std::string ChooseArchiveSetting(const std::optional<std::string>& commandLine,
                                 const std::optional<std::string>& environment,
                                 const std::optional<std::string>& settingsFile);

enum class ArchiveErrorKind {
    CannotOpen,    // no driver, no such server, refused login, a folder that cannot be made
    NotAnArchive,  // a file or database that holds something else: never touched
    NewerSchema,   // made by a newer Termix
    ReadOnly,      // a write was asked of an archive that may only be read
    WriteFailed,   // full disk, lost connection, a refused statement: nothing half-done
    NotFound,      // no run with that id
    NotARecording, // the bytes offered are no readable recording
    Damaged,       // verify found a run or an event that is not what was stored
    NoArchive,     // nothing there yet (no file, an empty file, an empty database): not made
};

// Every failure names the archive and the cause in the program's own language.
struct ArchiveError {
    ArchiveErrorKind kind = ArchiveErrorKind::CannotOpen;
    std::string message;
    // The connection to the server is gone: whatever else is asked of this archive fails too.
    bool connectionLost = false;
};

template <typename T> struct ArchiveResult {
    std::optional<T> value; // set exactly when error is not
    std::optional<ArchiveError> error;

    bool Ok() const { return !error.has_value(); }
};

struct ArchiveDone {};

// A run as found again: what the archive keeps beside its exact bytes. Temperatures are degrees
// of the run's own unit; times of samples are the logger's local clock "YYYY-MM-DD HH:MM:SS",
// times of adding and of events UTC "YYYY-MM-DDTHH:MM:SSZ".
struct ArchivedRun {
    std::int64_t id = 0;
    std::string sha256; // lowercase hex of the exact .rec0 bytes
    std::string loggerName;
    std::string place;
    std::optional<std::string> firstSampleTime; // none when the logger's dates are not real
    std::optional<std::string> lastSampleTime;
    int periodSec = 0;
    int sampleCount = 0;
    int unit = 0; // 0 °C, 1 °F
    std::optional<double> lowLimit;
    std::optional<double> highLimit;
    std::optional<double> min; // none for a run of no samples
    std::optional<double> max;
    std::optional<double> mean;
    std::optional<double> mkt;
    std::int64_t timeAboveSec = 0;
    std::int64_t timeBelowSec = 0;
    int excursionCount = 0;
    std::optional<std::string> firstAlarmTime;
    std::string addedAtUtc;
    std::string addedBy;
    std::string addedOnHost;
    std::string sourcePath;
};

// Conditions that all hold; absent ones hold for every run.
struct RunFilter {
    std::optional<std::string> loggerContains; // case-insensitive, any script
    std::optional<std::string> placeContains;
    std::optional<std::string> from; // "YYYY-MM-DD": the run ends on or after it
    std::optional<std::string> to;   // "YYYY-MM-DD": the run starts on or before it
    bool withExcursionsOnly = false;
};

enum class ArchiveEventKind { Added, PlaceChanged, Exported, Printed, Restored };

struct ArchiveEvent {
    std::int64_t id = 0;
    std::string timeUtc;
    std::string user;
    std::string host;
    std::optional<std::int64_t> runId;
    ArchiveEventKind kind = ArchiveEventKind::Added;
    std::string detail;
    std::string previousHash; // of the event before; 64 zeros for the first
    std::string hash;         // of this event's content and previousHash
};

struct AddOutcome {
    std::int64_t runId = 0;
    // The same bytes were archived before: the same run. The attempt is still an "added" event
    // (its detail says the run was there), so two workstations adding one run at once leave
    // one run and two events whichever came first.
    bool alreadyThere = false;
};

// Whole when nothing is broken and no guard is missing; else the first run and the first event
// found broken, and the guards that are gone.
struct VerifyReport {
    int runsChecked = 0;
    int eventsChecked = 0;
    std::optional<std::int64_t> firstBrokenRun;
    std::optional<std::int64_t> firstBrokenEvent;
    std::vector<std::string> missingGuards; // triggers gone, disabled or no longer as made
    // Runs whose figures an earlier version of the statistics rules computed: no damage, but
    // today's rules would give other figures.
    std::vector<std::int64_t> olderRules;
    std::string detail; // names what is broken, in the program's language

    bool Whole() const { return !firstBrokenRun && !firstBrokenEvent && missingGuards.empty(); }
};

// Who acts and when: stamped on runs added and on every event. Tests stand in for the clock.
struct ArchiveActor {
    std::string user;
    std::string host;
    std::function<std::string()> nowUtc; // "YYYY-MM-DDTHH:MM:SSZ"; empty: the system clock
};

// Whether opening may make a new archive. Only adding a run does: a mistyped place must not
// become an empty archive that then reads as intact.
enum class ArchiveOpenMode { OpenExisting, CreateIfMissing };

// What opening found: an archive, or one it made just now and where.
enum class ArchiveMade { Existing, NewFile, IntoEmptyFile, IntoEmptyDatabase };

// What the owner's set-up or upgrade found and left.
struct ArchiveSetupReport {
    int fromVersion = 0; // 0: the database held no archive yet
    int toVersion = 0;
};

enum class ArchiveSetupKind {
    SetUp,   // an empty database becomes an archive; an existing one is brought up to date
    Upgrade, // only an existing archive, migrated to this program's schema
};

// One open archive. Not shared between threads: each thread or process opens its own.
class Archive {
public:
    // Opens the archive: migrates an older one in one transaction, refuses a newer one or one
    // that is something else. A missing file, an empty file or an empty database is NoArchive,
    // unless the mode allows making one there (folders, file and schema).
    static ArchiveResult<std::unique_ptr<Archive>>
    Open(const ArchiveLocation& where, ArchiveActor actor,
         ArchiveOpenMode mode = ArchiveOpenMode::OpenExisting);
    // A PostgreSQL archive of an older schema is opened as it is: it reads, and refuses to be
    // changed until its owner upgrades it, so that a newer workstation does not lock older
    // ones out. This is the owner's explicit step: it migrates, makes the groups
    // termix_clerk and termix_auditor if they are missing and this role may, and gives them
    // their rights. On a SQLite file, which Open migrates by itself, it is Open.
    static ArchiveResult<ArchiveSetupReport> SetUp(const ArchiveLocation& where, ArchiveActor actor,
                                                   ArchiveSetupKind kind);
    virtual ~Archive() = default;

    virtual ArchiveMade Made() const { return ArchiveMade::Existing; }
    // Set when what is read may lag behind the archive (a reader who cannot see the writers'
    // journal beside the file); says so in the program's language.
    virtual std::optional<std::string> StaleViewWarning() const { return std::nullopt; }

    // Keeps the exact bytes, its statistics and an "added" event in one transaction; bytes
    // already there get the event alone.
    virtual ArchiveResult<AddOutcome> Add(std::span<const std::uint8_t> rec0Bytes,
                                          const std::string& sourcePath) = 0;
    virtual ArchiveResult<std::vector<ArchivedRun>> List(const RunFilter& filter) = 0;
    virtual ArchiveResult<ArchivedRun> Find(std::int64_t runId) = 0;
    virtual ArchiveResult<std::vector<std::uint8_t>> Bytes(std::int64_t runId) = 0;
    virtual ArchiveResult<ArchiveDone> SetPlace(std::int64_t runId, const std::string& place) = 0;
    // An exported, printed or restored run, noted in the event chain.
    virtual ArchiveResult<ArchiveDone> Note(ArchiveEventKind kind, std::int64_t runId,
                                            const std::string& detail) = 0;
    virtual ArchiveResult<std::vector<ArchiveEvent>> Log(std::optional<std::int64_t> runId) = 0;
    virtual ArchiveResult<VerifyReport> Verify() = 0;

    virtual std::string DisplayName() const = 0;
};

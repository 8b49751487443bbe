// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/ArchiveRoles.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// A caller's own objects never stand in for the archive's: pg_catalog first, pg_temp last.
constexpr const char* kPath = "SET search_path = pg_catalog, {SCHEMA}, pg_temp";

// The same bytes as EventHash: each field's UTF-8 length, a colon, the field and a newline.
constexpr const char* kEventHash = R"(
CREATE FUNCTION termix_event_hash(p_time text, p_user text, p_host text, p_run_id bigint,
    p_run_sha256 text, p_kind text, p_detail text, p_previous text) RETURNS text
LANGUAGE sql {PATH} AS $$
SELECT encode(sha256(convert_to('termix-archive-event-1' || chr(10) || string_agg(
           octet_length(convert_to(f, 'UTF8'))::text || ':' || f || chr(10), '' ORDER BY n),
       'UTF8')), 'hex')
FROM unnest(ARRAY[p_time, p_user, p_host, coalesce(p_run_id::text, ''), p_run_sha256, p_kind,
                  p_detail, p_previous]) WITH ORDINALITY AS field(f, n)
$$)";

// Holds the chain until the transaction ends; the clock is read only then, so events written
// one after the other never go back in time.
constexpr const char* kLockChain = R"(
CREATE FUNCTION termix_lock_chain() RETURNS text LANGUAGE plpgsql {PATH} AS $$
BEGIN
    PERFORM 1 FROM archive_meta WHERE key = 'chain_head' FOR UPDATE;
    RETURN to_char(clock_timestamp() AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS"Z"');
END $$)";

// The login is the server's: whatever name the client gives is not asked for.
constexpr const char* kAppendEvent = R"(
CREATE FUNCTION termix_append_event(p_run_id bigint, p_kind text, p_detail text, p_host text,
    p_time text) RETURNS void LANGUAGE plpgsql {PATH} AS $$
DECLARE
    v_sha text;
    v_previous text;
    v_hash text;
BEGIN
    SELECT sha256 INTO STRICT v_sha FROM runs WHERE id = p_run_id;
    SELECT value INTO STRICT v_previous FROM archive_meta WHERE key = 'chain_head';
    v_hash := termix_event_hash(p_time, session_user::text, p_host, p_run_id, v_sha, p_kind,
                                p_detail, v_previous);
    INSERT INTO events (time_utc, user_name, host, run_id, run_sha256, kind, detail,
                        previous_hash, hash)
    VALUES (p_time, session_user::text, p_host, p_run_id, v_sha, p_kind, p_detail, v_previous,
            v_hash);
    UPDATE archive_meta SET value = v_hash WHERE key = 'chain_head';
END $$)";

// The hash is of the bytes as the server got them; of the client's columns only the figures
// it derived from them are taken. Which columns those are is the table's business, so a
// column added later needs no new function.
constexpr const char* kAddRun = R"(
CREATE FUNCTION termix_add_run(p_bytes bytea, p_columns jsonb, p_host text, p_source_path text,
    OUT added_run bigint, OUT was_there boolean)
LANGUAGE plpgsql SECURITY DEFINER {PATH} AS $$
DECLARE
    v_time text;
    v_sha text := encode(sha256(p_bytes), 'hex');
    v_columns text;
    v_rows bigint;
BEGIN
    v_time := termix_lock_chain();
    SELECT coalesce(string_agg(quote_ident(attname) || ', ', '' ORDER BY attnum), '')
      INTO v_columns FROM pg_attribute
     WHERE attrelid = 'runs'::regclass AND attnum > 0 AND NOT attisdropped
       AND attname::text IN (SELECT jsonb_object_keys(p_columns))
       AND attname NOT IN ('id', 'sha256', 'place', 'place_fold', 'added_at', 'added_by',
                           'added_on_host', 'source_path');
    EXECUTE format('INSERT INTO runs (%s sha256, place, place_fold, added_at, added_by,'
                   ' added_on_host, source_path) SELECT %s $1, '''', '''', $2, $3, $4, $5'
                   ' FROM jsonb_populate_record(NULL::runs, $6) ON CONFLICT (sha256) DO NOTHING',
                   v_columns, v_columns)
      USING v_sha, v_time, session_user::text, p_host, p_source_path, p_columns;
    GET DIAGNOSTICS v_rows = ROW_COUNT;
    was_there := v_rows = 0;
    SELECT id INTO STRICT added_run FROM runs WHERE sha256 = v_sha;
    IF NOT was_there THEN
        INSERT INTO run_bytes (run_id, bytes) VALUES (added_run, p_bytes);
    END IF;
    PERFORM termix_append_event(added_run, 'added',
        CASE WHEN was_there THEN 'уже в архиве: ' || p_source_path ELSE p_source_path END,
        p_host, v_time);
END $$)";

// Takes the chain lock before reading the old place. The event's detail is then «old» → «new»,
// with old read inside the same locked transaction, and this is the form the verifier replays. A
// missing run raises no_data_found before anything is written.
constexpr const char* kSetPlace = R"(
CREATE FUNCTION termix_set_place(p_run_id bigint, p_place text, p_place_fold text,
    p_host text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER {PATH} AS $$
DECLARE
    v_time text;
    v_old text;
BEGIN
    v_time := termix_lock_chain();
    SELECT place INTO v_old FROM runs WHERE id = p_run_id;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'no run %', p_run_id USING ERRCODE = 'no_data_found';
    END IF;
    UPDATE runs SET place = p_place, place_fold = p_place_fold WHERE id = p_run_id;
    PERFORM termix_append_event(p_run_id, 'place', '«' || v_old || '» → «' || p_place || '»',
                                p_host, v_time);
END $$)";

// Writes an event that comes with no change to a run. Only the kinds exported, printed and
// restored are accepted; added and place events come only from termix_add_run and
// termix_set_place, together with their change. A NULL kind is refused explicitly, because NOT IN
// would give NULL and let it through.
constexpr const char* kNote = R"(
CREATE FUNCTION termix_note(p_kind text, p_run_id bigint, p_detail text, p_host text)
    RETURNS void
LANGUAGE plpgsql SECURITY DEFINER {PATH} AS $$
DECLARE
    v_time text;
BEGIN
    v_time := termix_lock_chain();
    IF p_kind IS NULL OR p_kind NOT IN ('exported', 'printed', 'restored') THEN
        RAISE EXCEPTION 'a % event is written only with its change', p_kind
            USING ERRCODE = 'invalid_parameter_value';
    END IF;
    IF NOT EXISTS (SELECT 1 FROM runs WHERE id = p_run_id) THEN
        RAISE EXCEPTION 'no run %', p_run_id USING ERRCODE = 'no_data_found';
    END IF;
    PERFORM termix_append_event(p_run_id, p_kind, p_detail, p_host, v_time);
END $$)";

// Every function's full signature. REVOKE names a function by its argument types, so a changed
// parameter list above must be changed here too, or the statement names a function that is not
// there and fails.
constexpr const char* kFunctions =
    "termix_event_hash(text, text, text, bigint, text, text, text, text), termix_lock_chain(),"
    " termix_append_event(bigint, text, text, text, text), termix_archive_refuse(),"
    " termix_add_run(bytea, jsonb, text, text), termix_set_place(bigint, text, text, text),"
    " termix_note(text, bigint, text, text)";

// Only the three SECURITY DEFINER entry points. The helpers they call run with the owner's rights,
// so the clerk needs no EXECUTE on them and cannot call termix_append_event directly to write an
// event with no change.
constexpr const char* kClerkFunctions = "termix_add_run(bytea, jsonb, text, text),"
                                        " termix_set_place(bigint, text, text, text),"
                                        " termix_note(text, bigint, text, text)";

// Nothing on success, else the server's error text.
std::optional<QString> Exec(QSqlDatabase& db, const QString& sql) {
    QSqlQuery query(db);
    return query.exec(sql) ? std::nullopt : std::optional(query.lastError().text());
}

// quote_ident makes the name safe to paste into the GRANT and REVOKE texts below. For example, a
// schema named with a capital or a space comes back in double quotes.
std::optional<QString> QuotedSchema(QSqlDatabase& db, QString& schema) {
    QSqlQuery query(db);
    if (!query.exec("SELECT quote_ident(current_schema())") || !query.next()) {
        return query.lastError().text();
    }
    schema = query.value(0).toString();
    return std::nullopt;
}

// Three outcomes: true when the role exists; false with `error` empty when it does not; false with
// `error` set when the query itself failed. Callers must look at `error` to tell the last two
// apart. The name is bound, not pasted into the SQL.
bool GroupExists(QSqlDatabase& db, const QString& group, std::optional<QString>& error) {
    QSqlQuery query(db);
    query.prepare("SELECT 1 FROM pg_roles WHERE rolname = ?");
    query.addBindValue(group);
    if (!query.exec()) {
        error = query.lastError().text();
        return false;
    }
    return query.next();
}

} // namespace

// {PATH} is replaced before {SCHEMA} because kPath itself holds {SCHEMA}. In the other order,
// {SCHEMA} would stay in every function text. The statements come back in the order listed, with
// each helper before the functions that call it.
QStringList ServerFunctionStatements(const QString& schema) {
    QStringList statements;
    for (const char* sql : {kEventHash, kLockChain, kAppendEvent, kAddRun, kSetPlace, kNote}) {
        statements << QString(sql).replace("{PATH}", kPath).replace("{SCHEMA}", schema);
    }
    return statements;
}

// Builds the whole list first and runs it afterwards. Each {S} is replaced with the quoted schema
// only when its statement runs. The first statement that fails stops the rest and returns its
// text.
std::optional<QString> GrantArchiveRoles(QSqlDatabase& db) {
    QString schema;
    // Without the schema name no statement can be written, so nothing is run.
    if (auto error = QuotedSchema(db, schema)) {
        return error;
    }
    // A right the owner cannot take or give (the schema may belong to someone else) is only
    // warned about by the server: what the owner holds is always settled.
    QStringList statements = {
        "REVOKE ALL ON ALL TABLES IN SCHEMA {S} FROM PUBLIC",
        QString("REVOKE ALL ON FUNCTION %1 FROM PUBLIC").arg(kFunctions),
        "REVOKE CREATE ON SCHEMA {S} FROM PUBLIC",
        "ALTER DEFAULT PRIVILEGES REVOKE EXECUTE ON FUNCTIONS FROM PUBLIC",
    };
    // The USAGE, SELECT and default-SELECT grants below go to each group that exists; only the
    // clerk also gets EXECUTE on the entry points.
    for (const char* group : {kClerkGroup, kAuditorGroup}) {
        std::optional<QString> error;
        // A missing group is not an error here: it is skipped, and its rights are given on a later
        // run once MakeArchiveGroups has made it.
        if (!GroupExists(db, group, error)) {
            if (error) {
                return error;
            }
            continue;
        }
        // The default privileges cover tables that the current role creates later in this schema,
        // so an auditor can read a table added by a later migration.
        statements << QString("GRANT USAGE ON SCHEMA {S} TO %1").arg(group)
                   << QString("GRANT SELECT ON ALL TABLES IN SCHEMA {S} TO %1").arg(group)
                   << QString("ALTER DEFAULT PRIVILEGES IN SCHEMA {S} GRANT SELECT ON TABLES TO %1")
                          .arg(group);
        // Compared as QString because `group` is a pointer, and == on two const char* would
        // compare addresses.
        if (QString(group) == kClerkGroup) {
            statements << QString("GRANT EXECUTE ON FUNCTION %1 TO %2").arg(kClerkFunctions, group);
        }
    }
    // replace changes the list's own string in place, which is why the loop takes it by non-const
    // reference.
    for (QString& sql : statements) {
        if (auto error = Exec(db, sql.replace("{S}", schema))) {
            return error;
        }
    }
    return std::nullopt;
}

// Checks first, so a role that may not create roles still succeeds when both groups are already
// there. It reaches CREATE ROLE, and fails with the server's text, only for a group that is
// missing.
std::optional<QString> MakeArchiveGroups(QSqlDatabase& db) {
    for (const char* group : {kClerkGroup, kAuditorGroup}) {
        std::optional<QString> error;
        // Already there: nothing to make.
        if (GroupExists(db, group, error)) {
            continue;
        }
        // The lookup itself failed, so it is not known whether the group exists.
        if (error) {
            return error;
        }
        // Another set-up on the same server may make it at the same moment.
        if (auto failed = Exec(db, QString("DO $$ BEGIN CREATE ROLE %1 NOLOGIN;"
                                           " EXCEPTION WHEN duplicate_object OR unique_violation"
                                           " THEN NULL; END $$")
                                       .arg(group))) {
            // The DO block swallows duplicate_object and unique_violation, so a group made
            // concurrently counts as made. Any other failure, such as lacking CREATEROLE, comes
            // back here.
            return failed;
        }
    }
    return std::nullopt;
}

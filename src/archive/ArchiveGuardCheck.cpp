// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/ArchiveGuardCheck.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <map>
#include <set>

std::variant<std::vector<std::string>, QSqlError>
MissingGuards(QSqlDatabase& db, SqlDialect dialect, int schemaVersion) {
    std::vector<std::string> missing;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    const bool sqlite = dialect == SqlDialect::Sqlite;
    // Each trigger that is there, enabled, and does what it was made to do.
    std::set<QString> intact;
    if (sqlite) {
        if (!query.exec("SELECT name, sql FROM sqlite_master WHERE type = 'trigger'")) {
            return query.lastError();
        }
        std::map<QString, QString> made;
        while (query.next()) {
            made[query.value(0).toString()] = query.value(1).toString();
        }
        for (const ArchiveGuard& guard : ArchiveGuards(dialect, schemaVersion)) {
            const auto it = made.find(guard.name);
            if (it != made.end() && it->second == guard.sql) {
                intact.insert(guard.name);
            }
        }
    } else {
        const QString schema = "(SELECT oid FROM pg_namespace WHERE nspname = current_schema())";
        if (!query.exec("SELECT prosrc FROM pg_proc WHERE proname = 'termix_archive_refuse'"
                        " AND pronamespace = " +
                        schema)) {
            return query.lastError();
        }
        const bool refuses =
            query.next() && query.value(0).toString().trimmed() == PostgresGuardFunctionBody();
        query.finish();
        if (!refuses) {
            missing.push_back("termix_archive_refuse");
        }
        if (!query.exec("SELECT t.tgname FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid"
                        " JOIN pg_proc p ON p.oid = t.tgfoid WHERE NOT t.tgisinternal"
                        " AND t.tgenabled <> 'D' AND p.proname = 'termix_archive_refuse'"
                        " AND c.relnamespace = " +
                        schema)) {
            return query.lastError();
        }
        while (query.next()) {
            intact.insert(query.value(0).toString());
        }
    }
    for (const ArchiveGuard& guard : ArchiveGuards(dialect, schemaVersion)) {
        if (!intact.contains(guard.name)) {
            missing.push_back(guard.name.toStdString());
        }
    }
    return missing;
}

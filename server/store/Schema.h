#pragma once

#include "server/store/Database.h"

namespace qvsync::store {

// The schema, one list of migrations for both engines. Each migration runs once, in order,
// inside an exclusive transaction, and is recorded in schema_migrations; a store that is newer
// than this server (it knows fewer migrations) is refused rather than written to.
class Schema final {
public:
    static int latestVersion();
    // Brings the store up to date; returns the version it is at.
    static int migrate(Database &db);
    // The schema text for the engine: "{id}" becomes an auto-numbered primary key.
    static std::string forDialect(std::string_view sql, Dialect dialect);
};

} // namespace qvsync::store

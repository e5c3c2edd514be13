#pragma once

#include "Catalog.h"
#include "PgConnection.h"
#include "PgFilterMemory.h"
#include "PgSongRow.h"

#include <optional>
#include <vector>

namespace kalvuno::server {

struct PgSearchContext
{
    int32_t week = 0;         // the current week
    int64_t manyMatches = 0;  // a filter with more matches than this is common
    int64_t songEstimate = 0; // about how many songs the catalog has
    PgFilterMemory *memory = nullptr;
};

// Runs a search in the database: at most r.max matching songs, in the
// answer's order (random orders: a random choice among all matches).
// Nothing when a statement fails; StoreUnavailable is thrown when the
// database cannot be reached or does not answer in time.
std::optional<std::vector<PgSongRow>> pgSearch(PgConnection &db, const SearchRequest &r, const PgSearchContext &c);

} // namespace kalvuno::server

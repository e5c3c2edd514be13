#include "PgSearch.h"

#include "GramIndex.h"
#include "ServiceClock.h"

#include <algorithm>
#include <unordered_map>

namespace kalvuno::server {

namespace {

// A bigint array literal: '{1,2}'.
std::string integerArray(std::vector<int64_t>::const_iterator begin, std::vector<int64_t>::const_iterator end)
{
    std::string out = "{";
    for (auto it = begin; it != end; ++it)
        out += (it == begin ? "" : ",") + std::to_string(*it);
    return out + "}";
}

class Params
{
public:
    std::string add(std::string value)
    {
        m_values.push_back(std::move(value));
        return "$" + std::to_string(m_values.size());
    }
    const std::vector<std::optional<std::string>> &values() const { return m_values; }

private:
    std::vector<std::optional<std::string>> m_values;
};

// Songs walked along the random order to tell a common filter from a rare one.
constexpr int kProbeSongs = 1000;
// A filter's songs are remembered up to this many; one with more is common.
constexpr int64_t kRememberedMatches = 50000;

constexpr const char *kColumns[] = {"s.artist_f", "s.title_f", "s.genre_f"};

// How the filters are written: as checks on each song (for walks along an
// order's index), or as conditions the filters' indexes serve (to read a
// rare filter's songs whole). Both find the same songs.
enum class Form { Checks, Indexed };

// The conditions of a search; its first value ($1) is always the kind.
std::string conditionsOf(const SearchRequest &r, Form form, Params &params)
{
    std::string out = "s.kind = " + params.add(std::to_string(int(r.kind))) + "::smallint AND s.visible";
    if (!r.web)
        out += " AND NOT s.web";
    else if (!r.library)
        out += " AND s.web";
    std::string codes; // of the one- and two-character filters, for the index of song_gram_codes()
    const std::string *queries[] = {&r.artist, &r.title, &r.genre};
    for (int field = 0; field < 3; ++field) {
        const std::string &query = *queries[field];
        std::vector<uint32_t> chars;
        if (query.empty())
            continue;
        const std::string column = kColumns[field];
        if (!decodeUtf8(query, chars)) {
            // Not valid UTF-8 (a cut character): matched byte by byte, as
            // the database refuses such a text. Only a scan can answer it.
            std::string hex = "\\x";
            for (unsigned char b : query) {
                hex += "0123456789abcdef"[b >> 4];
                hex += "0123456789abcdef"[b & 15];
            }
            out += " AND position(" + params.add(hex) + "::bytea in convert_to(" + column + ", 'UTF8')) > 0";
        } else if (form == Form::Checks)
            out += " AND strpos(" + column + ", " + params.add(query) + ") > 0";
        else if (chars.size() > 2)
            out += " AND " + column + " LIKE " + params.add("%" + likeEscape(query) + "%");
        else
            codes += (codes.empty() ? "" : ",")
                + std::to_string(int64_t(field) << 42 | int64_t(chars[0]) << 21 | (chars.size() > 1 ? chars[1] : 0));
    }
    if (!codes.empty())
        out += " AND song_gram_codes(s.artist_f, s.title_f, s.genre_f) @> " + params.add("{" + codes + "}")
            + "::bigint[]";
    return out;
}

bool filtered(const SearchRequest &r) { return !r.artist.empty() || !r.title.empty() || !r.genre.empty(); }

// Names the songs a search's filters pick, whatever its order.
std::string filterKey(const SearchRequest &r)
{
    std::string key = std::to_string(int(r.kind)) + (r.library ? "l" : "") + (r.web ? "w" : "");
    for (const std::string *q : {&r.artist, &r.title, &r.genre})
        key += "|" + std::to_string(q->size()) + ":" + *q;
    return key;
}

// Tells whether a filter matches many songs, with a bounded amount of work:
// a walk of a few songs along the random order says when it clearly does;
// otherwise its songs are read, up to a bounded number.
std::optional<PgFilterMemory::Known> learnFilter(PgConnection &db, const SearchRequest &r, const PgSearchContext &c)
{
    const int64_t many = std::min(c.manyMatches, kRememberedMatches);
    Params probe;
    const std::string checks = conditionsOf(r, Form::Checks, probe);
    // From the first half, so that the walk meets enough songs.
    const std::string point = std::to_string(std::uniform_real_distribution<double>(0.0, 0.5)(threadRandom()));
    PgResult walked = db.execPrepared("SELECT count(*), count(*) FILTER (WHERE " + checks + ") FROM (SELECT * FROM songs s"
                                          " WHERE s.kind = $1::smallint AND s.visible AND s.rnd >= "
                                          + probe.add(point) + "::float8 ORDER BY s.rnd LIMIT "
                                          + std::to_string(kProbeSongs) + ") AS s",
                                      probe.values());
    if (!walked.ok())
        return std::nullopt;
    if (walked.integer(0, 0) == kProbeSongs && walked.integer(0, 1) * c.songEstimate > many * kProbeSongs)
        return PgFilterMemory::Known{true, {}};
    Params read;
    const std::string indexed = conditionsOf(r, Form::Indexed, read);
    // Newest first; one row of no song when none matches.
    PgResult songs = db.exec("SELECT g.generation, m.seq FROM catalog_state g LEFT JOIN (SELECT s.seq, s.added, s.web"
                             " FROM songs s WHERE " + indexed + " LIMIT " + std::to_string(many + 1)
                                 + ") AS m ON true ORDER BY m.added DESC, m.web, m.seq",
                             read.values());
    if (!songs.ok() || songs.rows() == 0)
        return std::nullopt;
    auto seqs = std::make_shared<std::vector<int64_t>>();
    for (int i = 0; i < songs.rows(); ++i)
        if (!songs.text(i, 1).empty())
            seqs->push_back(songs.integer(i, 1));
    if (int64_t(seqs->size()) > many)
        return PgFilterMemory::Known{true, {}};
    return PgFilterMemory::Known{false, {songs.integer(0, 0), std::move(seqs)}};
}

std::optional<std::vector<PgSongRow>> rows(const PgResult &found, int32_t week)
{
    if (!found.ok())
        return std::nullopt;
    std::vector<PgSongRow> out;
    for (int i = 0; i < found.rows(); ++i)
        out.push_back(readPgSongRow(found, i, week, found.columns() - 1));
    return out;
}

// The songs of a statement whose last column is the catalog's generation,
// the one before it the places (a row of NULL songs when none were found);
// nothing when the generation is not the given one or the statement failed.
std::optional<std::vector<PgSongRow>> atGeneration(const PgResult &found, int64_t generation, int32_t week)
{
    if (!found.ok() || found.rows() == 0 || found.integer(0, found.columns() - 1) != generation)
        return std::nullopt;
    std::vector<PgSongRow> out;
    for (int i = 0; i < found.rows(); ++i)
        if (!found.text(i, 0).empty())
            out.push_back(readPgSongRow(found, i, week, found.columns() - 2));
    return out;
}

// The first max of the given songs, in their order, that match the checks
// (read in growing batches); nothing when the catalog is no longer at the
// given generation, or a statement failed.
std::optional<std::vector<PgSongRow>> songsInOrder(PgConnection &db, const std::vector<int64_t> &seqs,
                                                   int64_t generation, const SearchRequest &r, size_t max,
                                                   int32_t week)
{
    Params params;
    const std::string checks = conditionsOf(r, Form::Checks, params);
    const std::string weekParam = params.add(std::to_string(week));
    const std::string batchParam = params.add({});
    const std::string sql = std::string("SELECT ") + kPgSongColumns + ", " + pgRanksColumn(weekParam)
        + ", g.generation FROM catalog_state g LEFT JOIN songs s ON s.seq = ANY(" + batchParam + "::bigint[]) AND "
        + checks;
    std::vector<std::optional<std::string>> values = params.values();
    std::vector<PgSongRow> chosen;
    size_t next = 0;
    size_t batch = max + 4;
    do { // at least once: the generation is checked even when there are no songs
        const size_t end = std::min(seqs.size(), next + batch);
        values.back() = integerArray(seqs.begin() + ptrdiff_t(next), seqs.begin() + ptrdiff_t(end));
        std::optional<std::vector<PgSongRow>> found = atGeneration(db.execPrepared(sql, values), generation, week);
        if (!found)
            return std::nullopt;
        std::unordered_map<int64_t, PgSongRow *> bySeq;
        for (PgSongRow &row : *found)
            bySeq.emplace(row.seq, &row);
        for (size_t i = next; i < end && chosen.size() < max; ++i)
            if (const auto it = bySeq.find(seqs[i]); it != bySeq.end())
                chosen.push_back(std::move(*it->second));
        next = end;
        batch *= 4;
    } while (chosen.size() < max && next < seqs.size());
    return chosen;
}

// The first max of the given songs in the rank order of the search's week:
// each song's plays looked up, however many songs the week has. The songs
// are exactly the filter's while the generation holds: only the first max
// are read.
std::optional<std::vector<PgSongRow>> rankedAmong(PgConnection &db, const std::vector<int64_t> &seqs,
                                                  int64_t generation, const SearchRequest &r, size_t max, int32_t week)
{
    Params params;
    const std::string sql = std::string("SELECT ") + kPgSongColumns + ", " + pgRanksColumn(params.add(std::to_string(week)))
        + ", g.generation FROM catalog_state g LEFT JOIN LATERAL (SELECT s.*, t.plays AS week_plays, t.added AS"
          " week_added FROM (SELECT r.seq, r.plays, r.added FROM unnest(" + params.add(integerArray(seqs.begin(), seqs.end()))
        + "::bigint[]) AS m(seq) JOIN weekly_plays r ON r.seq = m.seq AND r.week = "
        + params.add(std::to_string(week - r.weeksAgo)) + "::integer AND r.plays > 0 ORDER BY r.plays DESC, r.added DESC,"
          " r.seq LIMIT " + params.add(std::to_string(max)) + "::integer) AS t JOIN songs s ON s.seq = t.seq) AS s ON true"
          " ORDER BY s.week_plays DESC, s.week_added DESC, s.seq";
    return atGeneration(db.execPrepared(sql, params.values()), generation, week);
}

// What is known of the search's filter: remembered, or learnt now (and remembered).
std::optional<PgFilterMemory::Known> knowFilter(PgConnection &db, const SearchRequest &r, const PgSearchContext &c,
                                                const std::string &key)
{
    if (std::optional<PgFilterMemory::Known> known = c.memory->lookup(key))
        return known;
    std::optional<PgFilterMemory::Known> learnt = learnFilter(db, r, c);
    if (learnt)
        c.memory->remember(key, *learnt);
    return learnt;
}

// A rare filter's songs from what this process remembers of them; nothing
// when they cannot be had that way (the catalog keeps changing).
std::optional<std::vector<PgSongRow>> fromRemembered(PgConnection &db, const SearchRequest &r, const PgSearchContext &c,
                                                     const std::string &key, PgFilterMemory::Songs known, size_t max)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::optional<std::vector<PgSongRow>> found;
        if (r.order == SearchRequest::Order::Rank)
            found = rankedAmong(db, *known.seqs, known.generation, r, max, c.week);
        else {
            std::vector<int64_t> order = *known.seqs; // newest first
            if (r.order == SearchRequest::Order::Random)
                std::shuffle(order.begin(), order.end(), threadRandom());
            found = songsInOrder(db, order, known.generation, r, max, c.week);
        }
        if (found)
            return found;
        c.memory->forget(key); // the catalog changed since: read the songs again
        const std::optional<PgFilterMemory::Known> learnt = knowFilter(db, r, c, key);
        if (!learnt || learnt->common)
            return std::nullopt;
        known = learnt->songs;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::vector<PgSongRow>> pgSearch(PgConnection &db, const SearchRequest &r, const PgSearchContext &c)
{
    const size_t max = size_t(std::clamp(r.max, 0, 100));
    // Is the filter one that many songs match, or one whose songs are best read whole?
    bool common = true;
    const std::string key = filterKey(r);
    if (filtered(r)) {
        const std::optional<PgFilterMemory::Known> known = knowFilter(db, r, c, key);
        if (!known)
            return std::nullopt;
        common = known->common;
        if (!common)
            if (auto found = fromRemembered(db, r, c, key, known->songs, max))
                return found;
    }
    // Along the order's index, each song checked: the same plan serves every
    // filter of the same fields, and is made once. A rare filter's songs are
    // read through its index instead, planned for its values.
    Params params;
    const std::string where = conditionsOf(r, common ? Form::Checks : Form::Indexed, params);
    const std::string columns = std::string(kPgSongColumns) + ", " + pgRanksColumn(params.add(std::to_string(c.week)));
    // Every statement gets its own copy of the values, as each uses them all.
    const auto run = [&](const std::string &sql, const Params &values) {
        return rows(common ? db.execPrepared(sql, values.values()) : db.exec(sql, values.values()), c.week);
    };
    const auto withLimit = [&](Params &values) { return " LIMIT " + values.add(std::to_string(max)) + "::integer"; };
    Params values = params;
    switch (r.order) {
    case SearchRequest::Order::New:
        return run("SELECT " + columns + " FROM songs s WHERE " + where + " ORDER BY s.added DESC, s.web, s.seq"
                       + withLimit(values),
                   values);
    case SearchRequest::Order::Rank: {
        const std::string week = values.add(std::to_string(c.week - r.weeksAgo));
        // Along the week's plays, as the places are worked out.
        return run("SELECT " + columns + " FROM weekly_plays r JOIN songs s ON s.seq = r.seq WHERE r.week = " + week
                       + "::integer AND r.plays > 0 AND " + where + " ORDER BY r.plays DESC, r.added DESC, r.seq"
                       + withLimit(values),
                   values);
    }
    case SearchRequest::Order::Random:
        break;
    }
    // Many matches: random points on the songs' random numbers, each taking
    // the next match, are a few index look-ups. Among many matches two
    // points rarely meet the same song: a few more points than songs wanted
    // nearly always give enough.
    std::optional<std::vector<PgSongRow>> found;
    if (common) {
        std::string points = "{";
        std::uniform_real_distribution<double> uniform(0.0, 1.0);
        for (size_t k = 0; k < max + 4; ++k)
            points += (k ? "," : "") + std::to_string(uniform(threadRandom()));
        // Chosen first, places looked up after: only for the songs answered.
        const std::string sample = "SELECT DISTINCT ON (s.seq) s.* FROM unnest(" + values.add(points + "}")
            + "::float8[]) AS p(v) CROSS JOIN LATERAL (SELECT * FROM songs s WHERE " + where
            + " AND s.rnd >= p.v ORDER BY s.rnd LIMIT 1) AS s";
        found = run("SELECT " + columns + " FROM (" + sample + ") AS s ORDER BY random()" + withLimit(values), values);
    }
    if (!common || (found && found->size() < max)) { // the points fell close together: take the matches at random
        Params all;
        const std::string indexed = conditionsOf(r, Form::Indexed, all);
        const std::string allColumns = std::string(kPgSongColumns) + ", " + pgRanksColumn(all.add(std::to_string(c.week)));
        found = rows(db.exec("SELECT " + allColumns + " FROM songs s WHERE " + indexed + " ORDER BY random()"
                                 + withLimit(all),
                             all.values()),
                     c.week);
    }
    if (found) {
        std::shuffle(found->begin(), found->end(), threadRandom());
        found->resize(std::min(found->size(), max));
    }
    return found;
}

} // namespace kalvuno::server

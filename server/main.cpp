// kalvuno-service: the library service the jukebox talks to.
#include "CatalogStore.h"
#include "DemoCatalog.h"
#include "HttpFrontEnd.h"
#include "LibraryService.h"
#include "MaintenanceAccess.h"
#include "MemoryLibrary.h"
#include "OpenFileLimit.h"
#include "PostgresLibrary.h"
#include "RequestGuards.h"
#include "RequestToken.h"

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

using namespace kalvuno::server;

namespace {

// The signal handlers are captureless lambdas, so they reach the front end through this pointer.
HttpFrontEnd *g_frontEnd = nullptr;

void usage()
{
    std::printf("Usage: kalvuno-service [options]\n"
                "  --listen ADDRESS   address to listen on (default 127.0.0.1)\n"
                "  --port PORT        port to listen on (default 8563; 0 picks a free one)\n"
                "  --db PATH          SQLite database (default $XDG_DATA_HOME/kalvuno-service/catalog.db)\n"
                "  --db postgresql://USER@HOST/DBNAME\n"
                "                     a PostgreSQL database that several service processes can share\n"
                "  --db-connections N connections to PostgreSQL, the searches in flight at once\n"
                "                     (default %zu, one per processor of this machine)\n"
                "  --db-connect-timeout SECONDS, --db-statement-timeout SECONDS\n"
                "                     how long a request waits for PostgreSQL to connect and to\n"
                "                     answer (default 3 and 5); then it is answered 503\n"
                "  --media DIR        folder of the demo media (default: \"media\" beside the database,\n"
                "                     or $XDG_DATA_HOME/kalvuno-service/media with PostgreSQL)\n"
                "  --no-demo          leave an empty database empty\n"
                "  --maintenance-from ADDRESS[,ADDRESS...]\n"
                "                     client addresses whose hide and no-file commands change the\n"
                "                     catalog (default: nobody's; the others get 403)\n"
                "  --trusted-proxy ADDRESS[,ADDRESS...]\n"
                "                     reverse proxies whose X-Forwarded-For client address is believed\n"
                "  --rate-limit COMMAND=N/SECONDS[,...]\n"
                "                     at most N requests of COMMAND (aid, sid, mp3count, send) per client\n"
                "                     address in SECONDS, else 429; N/SECONDS \"off\" lifts one (default\n"
                "                     aid=30/600,sid=60/600,mp3count=60/180,send=30/600)\n"
                "  --count-window SECONDS\n"
                "                     a song counts once per client address in this time (default 5; 0: no window)\n"
                "  --no-limits        no rate limits, no play-count window, replayed play counts counted\n"
                "  --help             this text\n"
                "On an empty database the service first makes a demo catalog of playable songs.\n"
                "Song-list uploads are limited to %zu bytes.\n",
                PostgresLibrary::defaultConnections(), kMaxUploadBytes);
}

// XDG_DATA_HOME when set and non-empty, else $HOME/.local/share, else ./.local/share; with
// HOME=/home/u and no XDG_DATA_HOME this gives /home/u/.local/share/kalvuno-service/catalog.db.
std::string defaultDatabase()
{
    const char *data = std::getenv("XDG_DATA_HOME");
    const char *home = std::getenv("HOME");
    const std::string base = data && *data ? data : std::string(home ? home : ".") + "/.local/share";
    return base + "/kalvuno-service/catalog.db";
}

} // namespace

int main(int argc, char **argv)
{
    // Every connection held is an open file: the usual soft limit would
    // leave clients beyond a thousand waiting unaccepted.
    const size_t openFiles = raiseOpenFileLimit();
    std::string address = "127.0.0.1";
    int port = 8563;
    std::string db = defaultDatabase();
    std::string media;
    bool demo = true;
    PostgresLibrary::Options postgresOptions;
    MaintenanceAccess maintenance;
    GuardOptions guards;
    bool noLimits = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that needs a value but comes last fails its own test and falls through to the
        // unknown-option branch, which prints the usage and exits with 2.
        const bool hasValue = i + 1 < argc;
        if (arg == "--help") {
            usage();
            return 0;
        } else if (arg == "--listen" && hasValue) {
            address = argv[++i];
        } else if (arg == "--port" && hasValue) {
            port = std::atoi(argv[++i]);
        } else if (arg == "--db" && hasValue) {
            db = argv[++i];
        } else if (arg == "--db-connections" && hasValue) {
            char *end = nullptr;
            const long n = std::strtol(argv[++i], &end, 10);
            // The whole argument must be a number: an empty string, trailing characters or a count
            // outside 1 to 1000 stop the program with exit code 2.
            if (*argv[i] == '\0' || *end != '\0' || n < 1 || n > 1000) {
                std::fprintf(stderr, "kalvuno-service: not a number of connections (1 to 1000): %s\n", argv[i]);
                return 2;
            }
            postgresOptions.connections = size_t(n);
        } else if ((arg == "--db-connect-timeout" || arg == "--db-statement-timeout") && hasValue) {
            char *end = nullptr;
            const double seconds = std::strtod(argv[++i], &end);
            // The negated range test also rejects NaN, which strtod accepts and for which both
            // comparisons are false.
            if (*argv[i] == '\0' || *end != '\0' || !(seconds >= 0.1 && seconds <= 3600)) {
                std::fprintf(stderr, "kalvuno-service: not a number of seconds (0.1 to 3600): %s\n", argv[i]);
                return 2;
            }
            // Rounded to whole milliseconds: 2.5 seconds becomes 2500, 0.1 becomes 100.
            const std::chrono::milliseconds limit(std::llround(seconds * 1000));
            (arg == "--db-connect-timeout" ? postgresOptions.timeouts.connect : postgresOptions.timeouts.statement) = limit;
        } else if (arg == "--media" && hasValue) {
            media = argv[++i];
        } else if (arg == "--maintenance-from" && hasValue) {
            if (!maintenance.addMaintainers(argv[++i])) {
                std::fprintf(stderr, "kalvuno-service: not an IP address list: %s\n", argv[i]);
                return 2;
            }
        } else if (arg == "--trusted-proxy" && hasValue) {
            if (!maintenance.addTrustedProxies(argv[++i])) {
                std::fprintf(stderr, "kalvuno-service: not an IP address list: %s\n", argv[i]);
                return 2;
            }
        } else if (arg == "--rate-limit" && hasValue) {
            // On failure setRateLimits changes nothing; several --rate-limit options combine, each
            // changing only the commands it names, and a later one wins for the same command.
            if (!guards.setRateLimits(argv[++i])) {
                std::fprintf(stderr, "kalvuno-service: not a list of COMMAND=N/SECONDS: %s\n", argv[i]);
                return 2;
            }
        } else if (arg == "--count-window" && hasValue) {
            char *end = nullptr;
            const long seconds = std::strtol(argv[++i], &end, 10);
            if (*argv[i] == '\0' || *end != '\0' || seconds < 0 || seconds > 86400) {
                std::fprintf(stderr, "kalvuno-service: not a number of seconds (0 to 86400): %s\n", argv[i]);
                return 2;
            }
            // Stored even when --no-limits is also given; switchOff runs only after the whole
            // command line is read, so --no-limits wins whatever the order.
            guards.plays.windowSeconds = uint32_t(seconds);
        } else if (arg == "--no-limits") {
            noLimits = true;
        } else if (arg == "--no-demo") {
            demo = false;
        } else {
            std::fprintf(stderr, "kalvuno-service: unknown option %s\n", arg.c_str());
            usage();
            return 2;
        }
    }
    namespace fs = std::filesystem;
    // rfind from position 0 matches only at the start, which makes this a prefix test for both URL
    // schemes.
    const bool postgres = db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0;
    // With PostgreSQL the default SQLite path still decides where the media folder goes and which
    // folder is created.
    const fs::path dbPath = postgres ? fs::path(defaultDatabase()) : fs::absolute(db);
    if (media.empty())
        media = (dbPath.parent_path() / "media").string();
    std::error_code ec;
    // Errors go into ec instead of being thrown, and they are not looked at here.
    fs::create_directories(dbPath.parent_path(), ec);

    // Used by both stores; prints a line per media file made and returns false after printing the
    // error.
    const auto makeDemo = [&](SongWriter &writer) {
        std::printf("kalvuno-service: making the demo catalog in %s ...\n", media.c_str());
        std::fflush(stdout);
        std::string error;
        const auto progress = [](size_t made, size_t total) {
            std::printf("kalvuno-service: demo media %zu/%zu\n", made, total);
            std::fflush(stdout);
        };
        if (createDemoCatalog(writer, media, kalvuno::todayDayNumber(), error, progress))
            return true;
        std::fprintf(stderr, "kalvuno-service: %s\n", error.c_str());
        return false;
    };
    std::unique_ptr<CatalogStore> sqlite;
    std::unique_ptr<LibraryStore> library;
    if (postgres) {
        // A database that cannot be reached at start may as well be a wrong
        // URL, user or password as one still starting, and libpq does not
        // tell them apart: say so and stop, and let the service manager
        // start us again. Once running, an outage only costs 503s.
        const auto unreachable = [](const std::string &why) {
            std::fprintf(stderr,
                         "kalvuno-service: PostgreSQL: %s\n"
                         "kalvuno-service: cannot start without the database; start again when it is up\n",
                         why.c_str());
            return 1;
        };
        // postgresOptions is moved in and not read again.
        auto shared = std::make_unique<PostgresLibrary>(db, std::move(postgresOptions));
        // An unreachable server and any other failure both end the program with 1, but only the
        // first says to start again later.
        if (shared->unreachable())
            return unreachable(shared->error());
        if (!shared->ok()) {
            std::fprintf(stderr, "kalvuno-service: PostgreSQL: %s\n", shared->error().c_str());
            return 1;
        }
        try {
            // The demo is made only when it is wanted and the store is empty; a StoreUnavailable
            // thrown by the emptiness check or while writing the demo is reported as the database
            // being unreachable.
            if (demo && shared->isEmpty() && !makeDemo(*shared))
                return 1;
        } catch (const StoreUnavailable &e) {
            return unreachable(e.what());
        }
        library = std::move(shared);
    } else {
        // Kept in its own pointer because MemoryLibrary is given *sqlite; declared before library,
        // it is destroyed after it.
        sqlite = std::make_unique<CatalogStore>();
        if (!sqlite->open(dbPath.string())) {
            std::fprintf(stderr, "kalvuno-service: %s: %s\n", dbPath.c_str(), sqlite->error().c_str());
            return 1;
        }
        // Emptiness is judged by loading every song.
        if (demo && sqlite->loadSongs().empty() && !makeDemo(*sqlite))
            return 1;
        library = std::make_unique<MemoryLibrary>(*sqlite, MemoryLibrary::Options{});
    }
    LibraryService service(*library);
    HttpFrontEnd frontEnd(service, media);
    frontEnd.setMaintenanceAccess(std::move(maintenance));
    // Applied after every other option so that it overrides --rate-limit and --count-window.
    if (noLimits)
        guards.switchOff();
    frontEnd.setGuards(guards);
    // bind returns the port actually bound, and that is the port printed below, so a port of 0 is
    // reported as the one chosen; a negative value means failure.
    const int bound = frontEnd.bind(address, port);
    if (bound < 0) {
        std::fprintf(stderr, "kalvuno-service: cannot listen on %s:%d\n", address.c_str(), port);
        return 1;
    }
    // Set before the handlers are installed, so a handler never finds it null.
    g_frontEnd = &frontEnd;
    std::signal(SIGTERM, [](int) { g_frontEnd->stop(); });
    std::signal(SIGINT, [](int) { g_frontEnd->stop(); });
    std::printf("kalvuno-service: holds up to %zu connections at once (open-file limit %zu)\n",
                heldConnectionCap(openFiles), openFiles);
    size_t songs = 0;
    try {
        // The count is only for the start-up line: a store that fails here leaves it at 0 and the
        // service starts anyway.
        songs = service.songCount();
    } catch (const StoreUnavailable &) {
        // gone again since it was opened: the requests will say so
    }
    std::printf("kalvuno-service: %zu songs, listening on http://%s:%d/\n", songs, address.c_str(), bound);
    std::fflush(stdout);
    // Blocks until a signal handler calls stop; main then returns 0 and the objects above are
    // destroyed in reverse order.
    frontEnd.run();
    return 0;
}

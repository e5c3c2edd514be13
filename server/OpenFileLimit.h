#pragma once

#include <cstddef>

namespace kalvuno::server {

// Every held connection is an open file. A service started with the usual
// soft limit of 1,024 would run out of descriptors at about a thousand
// clients, and the connections beyond that would wait unaccepted, searches
// among them.

// Raises the soft limit of open files to the hard one (as far as the kernel
// allows); returns the soft limit in force afterwards.
size_t raiseOpenFileLimit();
// The soft limit of open files in force now.
size_t openFileLimit();
// How many client connections a process with this many open files holds at
// once: the rest stay free for the database, the catalog, the media files
// being served and the like.
size_t heldConnectionCap(size_t openFiles);

} // namespace kalvuno::server

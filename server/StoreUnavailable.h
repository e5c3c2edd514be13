#pragma once

#include <stdexcept>

namespace kalvuno::server {

// The store cannot be reached or written just now: its database is down,
// hung or shutting down, or its file cannot take the write. Nothing of the
// request was kept, and the same request may well succeed a little later, so
// a client is told to come back rather than that what it asked for is gone.
class StoreUnavailable : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace kalvuno::server

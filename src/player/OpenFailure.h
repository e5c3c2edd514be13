#pragma once

#include <QString>

namespace kalvuno {

// Why a medium could not be opened, as far as the user can act on it.
enum class OpenFailure { None, Unreachable, TimedOut, NotFound, Unplayable };

// What the pipeline said when it failed to open a medium.
struct OpenError
{
    bool resourceNotFound = false; // GStreamer's "resource not found" error
    bool web = false;              // the location is an http(s) URL
    int httpStatus = -1;           // the server's status; 0: no answer came; -1: not told
    QString text;                  // the error's message and debug details
};

// The cause an open error tells of.
OpenFailure openFailureOf(const OpenError &error);

// The words the status bar gives for it.
QString openFailureText(OpenFailure failure);

} // namespace kalvuno

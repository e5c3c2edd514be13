#pragma once

// A shell command run to its end: its exit status as wait() gives it and
// what it printed, without the trailing newlines.
#include <cstdio>
#include <string>

namespace kalvuno::test {

struct CommandOutput
{
    int status = -1;
    std::string text;
};

inline CommandOutput runCommand(const std::string &command)
{
    CommandOutput result;
    FILE *out = popen(command.c_str(), "r");
    char buffer[512];
    while (out && std::fgets(buffer, sizeof buffer, out))
        result.text += buffer;
    result.status = out ? pclose(out) : -1;
    while (!result.text.empty() && result.text.back() == '\n')
        result.text.pop_back();
    return result;
}

} // namespace kalvuno::test

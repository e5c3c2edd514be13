/*
 * Formats the song entries of a search answer in CP932 and adds them to it while it stays under
 * kAnswerLimit. answerEntry takes the head and home page already in CP932, as answerHead and
 * toCp932 give them.
 */
#include "AnswerEntry.h"

#include "Cp932.h"

#include <cstdio>

namespace kalvuno::server {

std::string answerHead(const Song &s)
{
    return "Title=" + toCp932(s.title) + "\r\nArtist=" + toCp932(s.artist) + "\r\nGenre=" + toCp932(s.genre) + "\r\n";
}

std::string absoluteLocation(const std::string &location, const std::string &hostPort)
{
    return location.rfind('/', 0) == 0 ? "http://" + hostPort + location : location;
}

std::string answerEntry(const Song &s, const std::string &headCp932, const std::string &homeCp932,
                        const uint8_t (&ranks)[kAnsweredRanks], const std::string &hostPort)
{
    const std::string where = toCp932(absoluteLocation(s.media, hostPort));
    // hostPort is converted first so that the whole home string stays CP932.
    const std::string home = absoluteLocation(homeCp932, toCp932(hostPort));
    std::string entry = "[" + (s.web ? where : s.id) + "]\r\n" + headCp932 + "MP3=" + where + "\r\nHome=" + home
        + "\r\nMP3Count=" + std::to_string(s.plays) + "\r\nRank=";
    // Each rank becomes two uppercase hex digits, so {1,3,255,10,2} gives "0103FF0A02".
    for (uint8_t rank : ranks) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", unsigned(rank));
        entry += hex;
    }
    return entry + "\r\n";
}

bool appendAnswerEntry(std::string &answer, const std::string &entry)
{
    // Returns true without adding, so the caller goes on to the next entry.
    if (entry.size() >= kAnswerLimit)
        return true;
    if (answer.size() + entry.size() >= kAnswerLimit)
        return false;
    answer += entry;
    return true;
}

} // namespace kalvuno::server

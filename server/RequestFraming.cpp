/*
 * Finds where one HTTP request ends in a buffer that grows as bytes arrive, as a state machine
 * over m_part. scanHeaders finds the empty line that closes the headers. chooseBody then reads
 * Transfer-Encoding, Content-Length and Expect to pick a fixed body, a dropped oversized body,
 * chunks or no body, and scanChunks walks chunk sizes, data and trailers. m_pos and m_lineStart
 * survive between calls, so each scan resumes where the last stopped, and the caller must pass the
 * same buffer with new bytes appended.
 */
#include "RequestFraming.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>

namespace kalvuno::server {

namespace {

// A chunk-size line or a chunk's closing line longer than this is not one.
constexpr size_t kMaxChunkLine = 1024;

bool spaceOrTab(char c) { return c == ' ' || c == '\t'; }

bool sameName(std::string_view a, std::string_view b)
{
    // Sizes are compared first, so a longer name such as "Content-Length-X" never matches on its
    // prefix.
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace

bool RequestFraming::nextLine(const std::string &buffer, size_t &end)
{
    const size_t newline = buffer.find('\n', m_pos);
    // With no newline yet, m_pos jumps to the end so the next call searches only new bytes, while
    // m_lineStart keeps marking the partial line.
    if (newline == std::string::npos) {
        m_pos = buffer.size();
        return false;
    }
    end = newline + 1;
    m_pos = end;
    return true;
}

RequestFraming::Status RequestFraming::finish(size_t end)
{
    m_part = Part::Done;
    m_requestEnd = end;
    return Status::Complete;
}

RequestFraming::Status RequestFraming::scan(std::string &buffer)
{
    if (m_part == Part::Headers) {
        const Status status = scanHeaders(buffer);
        // When the headers were just finished, the body bytes already buffered are scanned in this
        // same call instead of waiting for more input.
        if (m_part == Part::Headers || status != Status::NeedMore)
            return status;
    }
    switch (m_part) {
    case Part::Length:
        if (buffer.size() - m_headerEnd >= m_left)
            return finish(m_headerEnd + m_left);
        return Status::NeedMore;
    case Part::Drop: {
        // Oversized body bytes are erased as they arrive, so the buffer never holds more of them
        // than one read brings; once m_left reaches zero the request is its headers alone.
        const size_t drop = size_t(std::min<uint64_t>(buffer.size() - m_headerEnd, m_left));
        buffer.erase(m_headerEnd, drop);
        m_left -= drop;
        return m_left == 0 ? finish(m_headerEnd) : Status::NeedMore;
    }
    case Part::Done:
        return Status::Complete;
    case Part::Invalid:
        return Status::Invalid;
    default:
        return scanChunks(buffer);
    }
}

RequestFraming::Status RequestFraming::scanHeaders(std::string &buffer)
{
    size_t end = 0;
    while (nextLine(buffer, end)) {
        const std::string_view line(buffer.data() + m_lineStart, end - m_lineStart);
        m_lineStart = end;
        // The request line is passed over, so only a later line that is exactly "\r\n" ends the
        // headers.
        if (m_firstLine) {
            m_firstLine = false;
        } else if (line == "\r\n") {
            m_headerEnd = end;
            chooseBody(buffer);
            return Status::NeedMore;
        }
    }
    // Only reached while no empty line has been found, so a buffer this long without a header end
    // is refused.
    if (buffer.size() > m_maxHeaders) {
        m_part = Part::Invalid;
        return Status::Invalid;
    }
    return Status::NeedMore;
}

void RequestFraming::chooseBody(const std::string &buffer)
{
    const std::string_view head(buffer.data(), m_headerEnd);
    std::string_view length, coding, expect;
    bool hasLength = false, hasCoding = false, hasExpect = false;
    // The header lines, between the request line and the empty line; the
    // first of each name counts, as in the library.
    size_t at = head.find('\n') + 1;
    while (at < head.size()) {
        const size_t newline = head.find('\n', at);
        std::string_view line = head.substr(at, newline - at + 1);
        at = newline + 1;
        if (line.size() < 2 || line[line.size() - 2] != '\r')
            continue; // the library skips a line without CRLF
        line.remove_suffix(2);
        while (!line.empty() && spaceOrTab(line.back()))
            line.remove_suffix(1);
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && spaceOrTab(value.front()))
            value.remove_prefix(1);
        const std::string_view name = line.substr(0, colon);
        if (!hasLength && sameName(name, "Content-Length"))
            length = value, hasLength = true;
        else if (!hasCoding && sameName(name, "Transfer-Encoding"))
            coding = value, hasCoding = true;
        else if (!hasExpect && sameName(name, "Expect"))
            expect = value, hasExpect = true;
    }
    m_pos = m_lineStart = m_headerEnd;
    m_requestEnd = m_headerEnd;
    // A body belongs to its request whatever the method, even where the
    // library would not read it (a GET): taken for the next request, it
    // would be one the client smuggled past a proxy in front, in the
    // proxy's name.
    m_expectsContinue = expect == "100-continue";
    // Chunked framing wins over any Content-Length given alongside it.
    if (hasCoding && sameName(coding, "chunked")) {
        m_part = Part::ChunkSize;
        return;
    }
    // As the library reads it: strtoull, where "-1" is the largest number.
    const uint64_t bytes = hasLength ? std::strtoull(std::string(length).c_str(), nullptr, 10) : 0;
    m_left = bytes;
    // With maxBody 1000, a Content-Length of 5000 gives Drop with m_left 5000, 300 gives Length,
    // and an absent or non-numeric value gives 0 and Done.
    m_part = bytes == 0 ? Part::Done : bytes > m_maxBody ? Part::Drop : Part::Length;
    if (m_part == Part::Done)
        m_expectsContinue = false;
}

RequestFraming::Status RequestFraming::scanChunks(const std::string &buffer)
{
    while (true) {
        if (m_part == Part::ChunkData) {
            // Chunk data is skipped over in place, never copied: m_pos advances by as much of it
            // as has arrived.
            const size_t take = size_t(std::min<uint64_t>(buffer.size() - m_pos, m_left));
            m_pos += take;
            m_left -= take;
            if (m_left > 0)
                return Status::NeedMore;
            m_part = Part::ChunkEnd;
            m_lineStart = m_pos;
            continue;
        }
        size_t end = 0;
        if (!nextLine(buffer, end)) {
            // A partial line within its bound waits; trailer lines may be as long as the headers,
            // a size or chunk-end line only kMaxChunkLine.
            const size_t limit = m_part == Part::Trailer ? m_maxHeaders : kMaxChunkLine;
            if (buffer.size() - m_lineStart <= limit)
                return Status::NeedMore;
            m_part = Part::Invalid;
            return Status::Invalid;
        }
        const std::string line(buffer, m_lineStart, end - m_lineStart);
        m_lineStart = end;
        if (m_part == Part::ChunkEnd) {
            m_part = Part::ChunkSize;
        } else if (m_part == Part::Trailer) {
            if (line == "\r\n")
                return finish(end);
            // Trailers count toward the whole request's bound, measured from the end of the
            // headers.
            if (end - m_headerEnd > m_maxBody + m_maxHeaders) {
                m_part = Part::Invalid;
                return Status::Invalid;
            }
        } else {
            char *digitsEnd = nullptr;
            errno = 0;
            const unsigned long size = std::strtoul(line.c_str(), &digitsEnd, 16);
            // Refuses a line without hex digits, a size that overflows, or one that takes the
            // running total past maxBody; subtracting from maxBody keeps this check from
            // overflowing. With maxBody 100 and 60 already taken, "30" (48) is refused.
            if (digitsEnd == line.c_str() || size == ULONG_MAX || errno == ERANGE || size > m_maxBody - m_chunkSum) {
                m_part = Part::Invalid;
                return Status::Invalid;
            }
            m_chunkSum += size;
            m_left = size;
            // A zero size marks the last chunk, after which trailer lines are read until an empty
            // one.
            m_part = size == 0 ? Part::Trailer : Part::ChunkData;
        }
    }
}

} // namespace kalvuno::server

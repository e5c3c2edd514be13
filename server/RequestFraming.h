#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kalvuno::server {

// Where the next request on a connection ends, told from its bytes as they
// arrive, so that a whole request can be read before any worker sees it. It
// reads the headers the way the HTTP library will: a body only for the
// methods the library reads one for, chunked before Content-Length, and no
// body when neither is given. Where the two might disagree (a malformed
// request) the library reads short or runs out of bytes and answers 400;
// nothing waits.
class RequestFraming
{
public:
    enum class Status {
        NeedMore,
        Complete, // the request is the first requestEnd() bytes of the buffer
        Invalid,  // no sane end: too large headers or chunk framing; answer what is there and close
    };

    RequestFraming(size_t maxBody, size_t maxHeaders) : m_maxBody(maxBody), m_maxHeaders(maxHeaders) {}

    // buffer holds the request from its first byte, and perhaps bytes after
    // it. A declared body larger than maxBody is dropped from the buffer as
    // it comes: the request is then its headers alone, and the library
    // answers it as too large once it finds no body behind them.
    Status scan(std::string &buffer);
    // For the next request on the connection.
    void reset() { *this = RequestFraming(m_maxBody, m_maxHeaders); }

    bool headersDone() const { return m_part != Part::Headers; }
    size_t headerEnd() const { return m_headerEnd; }
    size_t requestEnd() const { return m_requestEnd; }
    // The client waits for "100 Continue" before it sends its body.
    bool expectsContinue() const { return m_expectsContinue; }

private:
    enum class Part { Headers, Length, Drop, ChunkSize, ChunkData, ChunkEnd, Trailer, Done, Invalid };

    Status scanHeaders(std::string &buffer);
    void chooseBody(const std::string &buffer);
    Status scanChunks(const std::string &buffer);
    // The next whole line from m_pos, or false; m_lineStart..end is the line.
    bool nextLine(const std::string &buffer, size_t &end);
    Status finish(size_t end);

    size_t m_maxBody;
    size_t m_maxHeaders;
    Part m_part = Part::Headers;
    size_t m_pos = 0;       // looked at up to here
    size_t m_lineStart = 0; // the line being read starts here
    bool m_firstLine = true;
    size_t m_headerEnd = 0;
    size_t m_requestEnd = 0;
    uint64_t m_left = 0;     // bytes still to come of the body, a chunk or the dropped body
    uint64_t m_chunkSum = 0; // the chunks' sizes so far
    bool m_expectsContinue = false;
};

} // namespace kalvuno::server

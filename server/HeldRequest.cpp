#include "HeldRequest.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace kalvuno::server {

namespace {

// The library says this before it reads a body the client holds back.
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

} // namespace

ssize_t HeldRequestStream::read(char *ptr, size_t size)
{
    const size_t n = std::min(size, m_request.bytes.size() - m_at);
    if (n == 0)
        return size == 0 ? 0 : m_request.afterEnd;
    std::memcpy(ptr, m_request.bytes.data() + m_at, n);
    m_at += n;
    return ssize_t(n);
}

ssize_t HeldRequestStream::write(const char *ptr, size_t size)
{
    // The client was told to go on while its body was being read: a second
    // "100 Continue" would come before the answer and be taken for it.
    if (m_request.continueSent && m_answer.empty() && std::string_view(ptr, size) == kContinue)
        return ssize_t(size);
    m_answer.append(ptr, size);
    return ssize_t(size);
}

void HeldRequestStream::get_remote_ip_and_port(std::string &ip, int &port) const
{
    ip = m_request.remoteIp;
    port = m_request.remotePort;
}

void HeldRequestStream::get_local_ip_and_port(std::string &ip, int &port) const
{
    ip = m_request.localIp;
    port = m_request.localPort;
}

} // namespace kalvuno::server

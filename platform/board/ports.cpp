/*
 * Holds the process-wide ports and listen address, which start at their defaults and are changed
 * by the environment or the setters. Text is checked in full before a value is stored, so a
 * rejected setting leaves the previous one. Nothing here touches a socket, so a change does not
 * reach one already bound.
 */
#include "platform/board/ports.h"

#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>

namespace qvx::board {
namespace {
uint16_t g_tcpPort = kDefaultLinkTcpPort;
uint16_t g_udpPort = kDefaultDiscoveryUdpPort;
uint32_t g_listenAddress = 0;
}  // namespace

bool ParsePort(const char* text, uint16_t* port) {
    // Five characters cap v at 99999, so the sum cannot overflow; zero-padded text such as
    // "001040" is refused too.
    if (text == nullptr || *text == '\0' || std::strlen(text) > 5) return false;
    unsigned long v = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        v = v * 10 + static_cast<unsigned long>(*p - '0');
    }
    if (v < 1 || v > 65535) return false;
    *port = static_cast<uint16_t>(v);
    return true;
}

bool InitPortsFromEnvironment() {
    bool ok = true;
    // The parse stands before "&& ok" so that one bad variable does not stop the later ones from
    // being applied.
    if (const char* t = std::getenv("QVX_TCP_PORT")) ok = ParsePort(t, &g_tcpPort) && ok;
    if (const char* u = std::getenv("QVX_UDP_PORT")) ok = ParsePort(u, &g_udpPort) && ok;
    if (const char* a = std::getenv("QVX_LISTEN_ADDRESS")) ok = SetListenAddress(a) && ok;
    return ok;
}

uint16_t LinkTcpPort() {
    return g_tcpPort;
}
uint16_t DiscoveryUdpPort() {
    return g_udpPort;
}
uint32_t ListenAddress() {
    return g_listenAddress;
}
bool SetListenAddress(const char* text) {
    in_addr a{};
    if (text == nullptr || inet_pton(AF_INET, text, &a) != 1) return false;
    g_listenAddress = ntohl(a.s_addr);
    return true;
}
void SetLinkTcpPort(uint16_t port) {
    g_tcpPort = port;
}
void SetDiscoveryUdpPort(uint16_t port) {
    g_udpPort = port;
}

}  // namespace qvx::board

// The controller's network ports: the desktop link's TCP port (1040 on the board) and the
// discovery datagram port (UDP 7). Both can be moved so that tests and simulations run without
// root rights and side by side. The board listens on every interface; a simulated controller on
// a workstation is given an address (loopback) so that the network cannot reach it.
//
// Use:
//     qvx::board::InitPortsFromEnvironment();   // QVX_TCP_PORT, QVX_UDP_PORT,
//                                               // QVX_LISTEN_ADDRESS when set
//     qvx::board::SetLinkTcpPort(15040);        // a command-line option wins
//     bind(..., htons(qvx::board::LinkTcpPort()));
#pragma once

#include <cstdint>

namespace qvx::board {

inline constexpr uint16_t kDefaultLinkTcpPort = 1040;
inline constexpr uint16_t kDefaultDiscoveryUdpPort = 7;

// Reads QVX_TCP_PORT, QVX_UDP_PORT and QVX_LISTEN_ADDRESS; a port that is not a number from 1 to
// 65535 or an address that is not a dotted IPv4 address is ignored (the default stays) and false
// is returned.
bool InitPortsFromEnvironment();
uint16_t LinkTcpPort();
uint16_t DiscoveryUdpPort();
void SetLinkTcpPort(uint16_t port);
void SetDiscoveryUdpPort(uint16_t port);
// The IPv4 address (host byte order) both sockets are bound to: 0 (every interface) unless set.
uint32_t ListenAddress();
// Takes a dotted IPv4 address ("127.0.0.1"); false, and nothing changed, on anything else.
bool SetListenAddress(const char* text);
// Parses a port number text (1..65535); false on anything else.
bool ParsePort(const char* text, uint16_t* port);

}  // namespace qvx::board

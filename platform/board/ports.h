// The controller's network ports: the desktop link's TCP port (1040 on the board) and the
// discovery datagram port (UDP 7). Both can be moved so that tests and simulations run without
// root rights and side by side.
//
// Use:
//     qvx::board::InitPortsFromEnvironment();   // QVX_TCP_PORT, QVX_UDP_PORT when set
//     qvx::board::SetLinkTcpPort(15040);        // a command-line option wins
//     bind(..., htons(qvx::board::LinkTcpPort()));
#pragma once

#include <cstdint>

namespace qvx::board {

inline constexpr uint16_t kDefaultLinkTcpPort = 1040;
inline constexpr uint16_t kDefaultDiscoveryUdpPort = 7;

// Reads QVX_TCP_PORT and QVX_UDP_PORT; a value that is not a number from 1 to 65535 is ignored
// (the default stays) and false is returned.
bool InitPortsFromEnvironment();
uint16_t LinkTcpPort();
uint16_t DiscoveryUdpPort();
void SetLinkTcpPort(uint16_t port);
void SetDiscoveryUdpPort(uint16_t port);
// Parses a port number text (1..65535); false on anything else.
bool ParsePort(const char* text, uint16_t* port);

}  // namespace qvx::board

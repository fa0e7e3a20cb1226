// The controller's TCP layer's code, under the benchmark's namespace (see controller_tcp_layer.h).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "controller_tcp_layer.h"

namespace ctl {
#include "controller/comtcpm.cpp"
}  // namespace ctl

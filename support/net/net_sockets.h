// The system's socket address records, which the adapter listing's address nodes hold.
// Their families are the system's own constants (AF_INET6 is 23 on Windows, 10 on linux),
// never the layer's MIRE_ADDR_* numbers.
#ifndef MIRE_NET_SOCKETS_H
#define MIRE_NET_SOCKETS_H

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#endif

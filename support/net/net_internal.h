// Pieces shared by the portable files of the network subsystem: the started flag and the
// sockets library opened for one operation.
#ifndef MIRE_NET_INTERNAL_H
#define MIRE_NET_INTERNAL_H

#include <stdint.h>

#include "mire_base.h"

namespace mire::net {

// Room for the longest host name either platform gives (256 bytes on Windows, 65 on
// linux), with its terminator.
constexpr uint32_t kHostNameBytes = 256;

// This host's name through MireGetHostName into `name` of kHostNameBytes bytes.
MireStatus HostName(char* name);

// True between a successful MireNetStartup and MireNetShutdown.
bool Started();

// The sockets library for the length of one operation: opened at version 2.2 or later
// (major above 2, or major 2 and minor at least 2), closed once when the session ends.
class SocketsSession {
  public:
    SocketsSession();
    ~SocketsSession();
    SocketsSession(const SocketsSession&) = delete;
    SocketsSession& operator=(const SocketsSession&) = delete;

    // MIRE_OK, or MIRE_E_SYSTEM when the library could not be opened at that version.
    MireStatus status() const { return status_; }

  private:
    MireStatus status_;
};

// MireFormatAddress without the start check and the session, for callers that hold one.
MireStatus FormatAddress(uint32_t family, const void* address, uint32_t length, char* text,
                         uint32_t* size);

}  // namespace mire::net

#endif

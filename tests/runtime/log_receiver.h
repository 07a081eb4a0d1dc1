// A receiver of this process's event-log entries that the test starts itself, never the
// machine's own log.
#ifndef MIRE_TESTS_LOG_RECEIVER_H
#define MIRE_TESTS_LOG_RECEIVER_H

#include <string>

namespace logtest {

// linux: moves this process (it must have no other threads yet) into a mount namespace of
// its own whose /dev is a private file system: the real devices are reached through links,
// and /dev/log is a datagram socket of the test's. Everything the process starts afterwards
// shares it. win32: there is nothing to read entries back from (Wine's event log only
// reports success); false with the reason.
bool StartReceiver(std::string* why);

// The next entry as the logger received it, or false when none comes within `timeoutMs`.
bool NextEntry(std::string* entry, int timeoutMs);

// Stops and restarts listening on /dev/log, for the case of a logger that is down.
void StopListening();
void ListenAgain();

}  // namespace logtest

#endif

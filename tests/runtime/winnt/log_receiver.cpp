/*
 * A receiver that cannot start: it reports the reason and then has no entries to yield.
 */
#include "log_receiver.h"

namespace logtest {

bool StartReceiver(std::string* why) {
    *why = "Wine's event log keeps no entries to read back; only the statuses are checked";
    return false;
}

bool NextEntry(std::string*, int) {
    return false;
}

void StopListening() {}
void ListenAgain() {}

}  // namespace logtest

// Test hook of the formatter lock. Not part of the public interface.
#ifndef MIRE_FORMAT_TESTING_H
#define MIRE_FORMAT_TESTING_H

#include "mire_ipc.h"

namespace mire::format_testing {

// The formatter lock's mutex record while the formatter is started with a lock, else null.
MireObject* FormatterLock();

}  // namespace mire::format_testing

#endif

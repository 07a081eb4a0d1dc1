// The registry half of the install paths, shared with the tests. Not part of the public
// interface.
#ifndef MIRE_CONFIG_INSTALL_PATH_H
#define MIRE_CONFIG_INSTALL_PATH_H

#include <stdint.h>

#include "mire_base.h"

namespace mire::config {

// Reads the directory of one key below HKEY_LOCAL_MACHINE: its value "InstallPath", else
// "TlInstallPath", of one of the two string types, read into 512 bytes and ended at the
// byte count read; an expandable string is expanded. `text` receives the UTF-16 result
// (256 units, terminator included). MIRE_OK, or MIRE_E_SYSTEM when the key is missing,
// neither value can be read (*reported then holds the byte count the registry reported for
// "TlInstallPath"), or the text does not fit 256 units; *reported is 0 otherwise.
MireStatus ReadInstallPathValue(const MireWChar* keyPath, MireWChar* text, uint32_t* reported);

}  // namespace mire::config

#endif

// The system's default language.
#include <windows.h>

#include "config_platform.h"

namespace mire::platform {

uint32_t SystemLanguageId() {
    return GetSystemDefaultLangID();
}

}  // namespace mire::platform

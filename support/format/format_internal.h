// What the format subsystem shares between its files and with MireInitialize. Not part of the
// public interface.
#ifndef MIRE_FORMAT_INTERNAL_H
#define MIRE_FORMAT_INTERNAL_H

#include <stdarg.h>
#include <stdint.h>

namespace mire::format {

// The engine itself, not serialised: formats `arguments` by `format` into `buffer` as
// MireFormatTextList describes and returns the number of bytes stored. Only
// MireFormatTextList calls it, under the formatter lock.
int32_t FormatCore(char* buffer, uint32_t capacity, uint32_t* truncated, const char* format,
                   va_list arguments);

// The formatter's guard word, which MireInitialize clears and every formatting call pairs
// its MireEnterGuard and MireLeaveGuard on.
uint32_t* FormatGuardWord();

}  // namespace mire::format

#endif

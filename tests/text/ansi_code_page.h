// The one platform-specific step of the code-page tests: arranging an ANSI code page in which
// U+00E9 (small e with acute accent) is the single byte 0xE9 and U+4E2D has no form.
#ifndef MIRE_TESTS_ANSI_CODE_PAGE_H
#define MIRE_TESTS_ANSI_CODE_PAGE_H

#include <string>

namespace texttest {

// True when the process's ANSI code page is now such a Latin one; otherwise false with the
// reason in *why.
bool UseLatinAnsiCodePage(std::string* why);

}  // namespace texttest

#endif

#include <windows.h>

#include "ansi_code_page.h"

namespace texttest {

// The ANSI code page is fixed for the process: the test can only check that it is 1252.
bool UseLatinAnsiCodePage(std::string* why) {
    const UINT page = GetACP();
    if (page == 1252) return true;
    *why = "the ANSI code page is " + std::to_string(page) + ", not 1252";
    return false;
}

}  // namespace texttest

// The code page the host system selects for this process.
#pragma once

#include "text/codepage.h"

namespace cr {

// The code page that the host selects for this process: on POSIX the
// character type of the locale named by LC_ALL, LC_CTYPE or LANG, with the
// lead bytes taken from the C library (for GBK, Big5, Big5-HKSCS, Shift_JIS
// and EUC-KR straight from the name, installed or not); on Windows the ANSI
// code page; UTF-8 (a locale's character set, Windows' code page 65001) is
// known as such. (os/hostcodepage_posix.h has the POSIX side's parts.)
// The process's own locale is left as it was.
CodePage CodePageFromEnvironment();

}  // namespace cr

// The code page the host system selects for this process.
#pragma once

#include <string>

#include "text/codepage.h"

namespace cr {

// The code page that the host selects for this process: on POSIX the
// character type of the locale named by LC_ALL, LC_CTYPE or LANG, with the
// lead bytes taken from the C library (for GBK, Big5, Big5-HKSCS, Shift_JIS
// and EUC-KR straight from the name, installed or not); on Windows the ANSI
// code page.
// The process's own locale is left as it was.
CodePage CodePageFromEnvironment();

#ifndef _WIN32
// The same code page, always asked of the C library: the locale is loaded
// and each byte tried. A locale that can't be loaded counts as single-byte.
CodePage CodePageOfLocale();

// The name of the character set of that same locale, as iconv knows it
// ("UTF-8", "ISO-8859-15", "EUC-JP"...). "UTF-8" for the C and POSIX locales
// and for a locale that cannot be loaded: the program then passes bytes
// through unchanged, and the files such hosts hold are UTF-8.
std::string HostCharacterSet();
#endif

}  // namespace cr

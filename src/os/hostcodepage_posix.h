// The locale's side of the host code page, on POSIX systems only.
#pragma once

#include <string>

#include "text/codepage.h"

namespace cr {

// The code page of CodePageFromEnvironment (os/hostcodepage.h), always asked
// of the C library: the locale is loaded and each byte tried. A locale that
// can't be loaded counts as single-byte.
CodePage CodePageOfLocale();

// The name of the character set of that same locale, as iconv knows it
// ("UTF-8", "ISO-8859-15", "EUC-JP"...). "UTF-8" for the C and POSIX locales
// and for a locale that cannot be loaded: the program then passes bytes
// through unchanged, and the files such hosts hold are UTF-8.
std::string HostCharacterSet();

}  // namespace cr

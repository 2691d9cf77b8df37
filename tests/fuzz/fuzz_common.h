// Shared by the fuzz targets: a scratch file per process and the choice of
// code page from the first input byte.
#pragma once

#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "codepage.h"

namespace crfuzz {

inline const std::string& ScratchPath(const char* name) {
  static const std::string path = "/tmp/closure-report-fuzz-" + std::string(name) + "-" + std::to_string(::getpid());
  return path;
}

inline void WriteScratch(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) __builtin_trap();
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

inline std::string ReadScratch(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) __builtin_trap();
  std::string contents;
  char block[65536];
  for (std::size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;) contents.append(block, n);
  std::fclose(f);
  return contents;
}

// Odd selector: a double-byte table (lead bytes 0x81 to 0xFE); even: single byte.
inline void ChooseCodePage(std::uint8_t selector) {
  if (selector & 1) {
    std::array<bool, 256> lead{};
    for (int b = 0x81; b <= 0xFE; ++b) lead[b] = true;
    cr::SetActiveCodePage(cr::CodePage::WithLeadBytes(lead));
  } else {
    cr::SetActiveCodePage(cr::CodePage::SingleByte());
  }
}

}  // namespace crfuzz

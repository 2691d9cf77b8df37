// The table of the system calls src/os makes on Windows (os/systemcalls.h),
// as the code of src/os calls them: `sys.FlushFileBuffers(h)`. Each entry
// returns and sets the last error as the call it stands for.
#pragma once

#include <windows.h>
// After windows.h, which they need.
#include <io.h>
#include <sddl.h>

#include <ctime>

namespace cr {

// A pointer to a function of type F.
template <typename F>
using Fn = F*;
// X(name, type, the system's call): every entry of the table. _open takes a
// variable number of arguments, and has a fixed form of its own.
#define CR_WINDOWS_SYSTEM_CALLS(X)                                                                           \
  X(CreateFileA, decltype(&::CreateFileA), ::CreateFileA)                                                    \
  X(CloseHandle, decltype(&::CloseHandle), ::CloseHandle)                                                    \
  X(ReadFile, decltype(&::ReadFile), ::ReadFile)                                                             \
  X(WriteFile, decltype(&::WriteFile), ::WriteFile)                                                          \
  X(FlushFileBuffers, decltype(&::FlushFileBuffers), ::FlushFileBuffers)                                     \
  X(SetFilePointerEx, decltype(&::SetFilePointerEx), ::SetFilePointerEx)                                     \
  X(SetEndOfFile, decltype(&::SetEndOfFile), ::SetEndOfFile)                                                 \
  X(GetFileSizeEx, decltype(&::GetFileSizeEx), ::GetFileSizeEx)                                              \
  X(GetFileType, decltype(&::GetFileType), ::GetFileType)                                                    \
  X(GetFileAttributesA, decltype(&::GetFileAttributesA), ::GetFileAttributesA)                               \
  X(GetFileInformationByHandle, decltype(&::GetFileInformationByHandle), ::GetFileInformationByHandle)       \
  X(GetFileInformationByHandleEx, decltype(&::GetFileInformationByHandleEx), ::GetFileInformationByHandleEx) \
  X(SetFileInformationByHandle, decltype(&::SetFileInformationByHandle), ::SetFileInformationByHandle)       \
  X(LockFileEx, decltype(&::LockFileEx), ::LockFileEx)                                                       \
  X(ReplaceFileA, decltype(&::ReplaceFileA), ::ReplaceFileA)                                                 \
  X(DeleteFileA, decltype(&::DeleteFileA), ::DeleteFileA)                                                    \
  X(GetTempPathA, decltype(&::GetTempPathA), ::GetTempPathA)                                                 \
  X(ConvertStringSecurityDescriptorToSecurityDescriptorA,                                                    \
    decltype(&::ConvertStringSecurityDescriptorToSecurityDescriptorA),                                       \
    ::ConvertStringSecurityDescriptorToSecurityDescriptorA)                                                  \
  X(LocalFree, decltype(&::LocalFree), ::LocalFree)                                                          \
  X(GetModuleFileNameA, decltype(&::GetModuleFileNameA), ::GetModuleFileNameA)                               \
  X(GetStdHandle, decltype(&::GetStdHandle), ::GetStdHandle)                                                 \
  X(GetACP, decltype(&::GetACP), ::GetACP)                                                                   \
  X(GetCPInfo, decltype(&::GetCPInfo), ::GetCPInfo)                                                          \
  X(MultiByteToWideChar, decltype(&::MultiByteToWideChar), ::MultiByteToWideChar)                            \
  X(WideCharToMultiByte, decltype(&::WideCharToMultiByte), ::WideCharToMultiByte)                            \
  X(FormatMessageA, decltype(&::FormatMessageA), ::FormatMessageA)                                           \
  X(Sleep, decltype(&::Sleep), ::Sleep)                                                                      \
  X(_get_osfhandle, decltype(&::_get_osfhandle), ::_get_osfhandle)                                           \
  X(_open, Fn<int(const char*, int)>, OpenCall)                                                              \
  X(_dup2, decltype(&::_dup2), ::_dup2)                                                                      \
  X(_close, decltype(&::_close), ::_close)                                                                   \
  X(_time64, decltype(&::_time64), ::_time64)                                                                \
  X(_localtime64_s, decltype(&::_localtime64_s), ::_localtime64_s)

// The calls in use, one member per entry.
struct SystemCalls {
// Keeps an entry's name and type and drops the third argument: X(GetACP, decltype(&::GetACP),
// ::GetACP) becomes the member `decltype(&::GetACP) GetACP;`. The third argument may therefore be
// a name this header doesn't declare, as OpenCall is, which lives in systemcalls_windows.cpp where
// the list is expanded with it. The comma in Fn<int(const char*, int)> doesn't split the macro's
// arguments because it stands inside parentheses; a type with a comma outside them would need an
// alias first.
#define CR_MEMBER(name, type, system) type name;
  // Members come out in the order of the list, and the initialisers of `sys` and `kSystem` are
  // expanded from the same list, so the nth value meets the nth member. A member written here by
  // hand would shift or miss its initialiser and have no entry to be found by name; one more X
  // line yields all of these at once. The `::` in each type matters here: it names the system's
  // function and not the member of the same name being declared.
  CR_WINDOWS_SYSTEM_CALLS(CR_MEMBER)
#undef CR_MEMBER
};
// Replace() overwrites one member and RestoreAll() the whole struct, both without a lock, so use
// them only while no other thread calls through `sys`. Code that calls ::ReadFile directly, or
// keeps a copy of sys.ReadFile, doesn't see a later replacement.
extern SystemCalls sys;

}  // namespace cr

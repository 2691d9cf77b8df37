cmake_minimum_required(VERSION 3.16)
# Fails when a source file reaches past its layer: a project header of a layer
# above its own, a header that is not the project's and not a plain part of
# the standard library anywhere but in os, or a test of the platform anywhere
# but in os.
# Run as: cmake -DSOURCE_DIR=<repo>/src -P check-layers.cmake

include("${CMAKE_CURRENT_LIST_DIR}/layers.cmake")
set(allowed_main "${closure_layers}")

# The standard headers code outside os may include. Left out on purpose, as
# they reach the system and so belong in os: files (<filesystem>, <fstream>),
# the clock (<chrono>, <ctime>), the locale (<clocale>, <locale>, <codecvt>),
# signals and jumps (<csignal>, <csetjmp>), the environment and the process
# (<cstdlib>), errno (<cerrno>), threads (<thread>, <mutex>, <shared_mutex>,
# <condition_variable>, <future>, <execution>) and the system's randomness
# (<random>). The C forms (<string.h>) are left out as well: the <c...> ones
# say the same. Any other header (<windows.h>, <unistd.h>, <sys/...>) is the
# system's or a library's.
set(standard_headers
    # language support and diagnostics
    cstddef cstdint climits cfloat limits new typeinfo exception initializer_list stdexcept cassert system_error
    # utilities
    utility tuple optional variant any bitset memory memory_resource scoped_allocator functional type_traits ratio
    typeindex charconv
    # strings
    string string_view cctype cwctype cstring cwchar cuchar
    # containers, iterators, algorithms
    array deque forward_list list vector map set unordered_map unordered_set stack queue iterator algorithm numeric
    # numerics
    cmath complex valarray cinttypes cstdarg atomic
    # streams: the standard ones and strings, not files
    cstdio iosfwd ios istream ostream iostream sstream streambuf iomanip
    regex)

# The standard headers left out above: os alone includes them.
set(system_standard_headers
    filesystem fstream chrono ctime clocale locale codecvt csignal csetjmp cstdlib cerrno thread mutex shared_mutex
    condition_variable future execution random)

# Tests of the platform: os alone chooses between systems. One file above it
# may still ask which system it is built for: paths.cpp picks which of two
# rules for path text applies, both pure, both built and tested everywhere;
# the choice reads no system and calls nothing.
set(platform_macros _WIN32 _WIN64 WIN32 __linux__ __unix__ __APPLE__ __MINGW32__ __MINGW64__ __CYGWIN__ _MSC_VER)
set(platform_choice_allowed "run/paths.cpp")
list(JOIN platform_macros "|" platform_alternatives)

set(failures "")
file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.hpp" "${SOURCE_DIR}/*.c"
     "${SOURCE_DIR}/*.cc" "${SOURCE_DIR}/*.cpp")
foreach(source ${sources})
  if(source STREQUAL "main.cpp")
    set(layer main)
  else()
    string(REGEX MATCH "^[^/]+/" layer "${source}")
    string(REPLACE "/" "" layer "${layer}")
    if(NOT source MATCHES "^[a-z]+/[^/]+$" OR NOT DEFINED allowed_${layer})
      list(APPEND failures "${source}: outside every layer's folder")
      continue()
    endif()
  endif()

  # os sources reach the system; os headers look the same on every system,
  # so that the layers above never inherit a system header or a conditional.
  # An os header named for one system (systemcalls_linux.h) is the os
  # sources' own: it may include that system's headers, and nothing outside
  # os may include it.
  set(sees_system FALSE)
  if(layer STREQUAL "os" AND source MATCHES "(\\.(c|cc|cpp)|_(linux|windows)\\.h)$")
    set(sees_system TRUE)
  endif()

  set(may_include ${standard_headers})
  if(layer STREQUAL "os")
    # The standard headers that reach the system are the same on every
    # system: an os header may use them (errno for a retried call).
    list(APPEND may_include ${system_standard_headers})
  endif()

  file(STRINGS "${SOURCE_DIR}/${source}" directives REGEX "^[ \t]*#[ \t]*(include|if|ifdef|ifndef|elif)[^a-z]")
  foreach(line ${directives})
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\"")
      set(header "${CMAKE_MATCH_1}")
      string(REGEX MATCH "^[a-z]+/" folder "${header}")
      string(REPLACE "/" "" folder "${folder}")
      if(folder STREQUAL "" OR NOT folder IN_LIST allowed_${layer})
        list(APPEND failures "${source}: \"${header}\" (a layer above, or no folder named)")
      endif()
      if(NOT layer STREQUAL "os" AND header MATCHES "^os/.*_(linux|windows)\\.h$")
        list(APPEND failures "${source}: \"${header}\" (one system's header, the os sources' own)")
      endif()
    elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]*)>")
      set(header "${CMAKE_MATCH_1}")
      if(NOT sees_system AND NOT header IN_LIST may_include)
        list(APPEND failures "${source}: <${header}> (only the os sources include the system's headers)")
      endif()
    elseif(line MATCHES "^[ \t]*#[ \t]*include")
      list(APPEND failures "${source}: ${line} (an include that names no file)")
    elseif(NOT sees_system AND NOT source IN_LIST platform_choice_allowed
           AND " ${line} " MATCHES "[^A-Za-z0-9_](${platform_alternatives})[^A-Za-z0-9_]")
      list(APPEND failures "${source}: ${line} (only the os sources tell the systems apart)")
    endif()
  endforeach()
endforeach()
if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "code reaching past its layer:\n  ${text}")
endif()
message(STATUS "every include names its folder and stays within its layer; only os sees the system")

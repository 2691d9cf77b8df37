# Packages made by `cpack` in a build folder: a .tar.gz from a Linux build, a
# .zip from the MinGW-w64 build. Each unpacks to one folder, closure-report,
# that is the program's own folder. The Debian package is made by the `deb`
# target instead (cmake/debian.cmake).
set(CPACK_PACKAGE_NAME closure-report)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_CONTACT "${CLOSURE_REPORT_MAINTAINER}")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR "")

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
else()
  set(CPACK_GENERATOR TGZ)
  set(CPACK_SYSTEM_NAME linux-${CMAKE_SYSTEM_PROCESSOR})
endif()
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-${CPACK_SYSTEM_NAME})

# Which install components go into which package (see cmake/install.cmake):
# not `settings`, the first install's copies of the samples, so that an
# archive unpacked over an installed copy never replaces an edited file.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/package/cpack-generator.cmake)
file(WRITE ${CPACK_PROJECT_CONFIG_FILE} "
set(build \"${CMAKE_CURRENT_BINARY_DIR}\")
# Archives hold one folder, closure-report/, to unpack where the program is
# to live (for example into /opt).
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_PACKAGING_INSTALL_PREFIX /closure-report)
set(components program doc man)
set(CPACK_INSTALL_CMAKE_PROJECTS)
foreach(component IN LISTS components)
  list(APPEND CPACK_INSTALL_CMAKE_PROJECTS \"\${build}\" closure-report \${component} /)
endforeach()
")
include(CPack)

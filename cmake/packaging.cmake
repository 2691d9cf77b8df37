# Packages made by `cpack` in a build folder: a Debian package and a .tar.gz
# from a Linux build, a .zip from the MinGW-w64 build. Each unpacks to one
# folder, closure-report, that is the program's own folder.
set(CPACK_PACKAGE_NAME closure-report)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION "closure-report turns a closure list (one line per organisation: category,
organisation, status) into an HTML report page. Every piece of HTML comes
from a settings file beside the program, /opt/closure-report.")
set(CLOSURE_REPORT_PACKAGE_CONTACT "closure-report maintainers <root@localhost>"
    CACHE STRING "Maintainer named in the packages")
set(CPACK_PACKAGE_CONTACT "${CLOSURE_REPORT_PACKAGE_CONTACT}")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR "")

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
else()
  set(CPACK_GENERATOR "DEB;TGZ")
  set(CPACK_SYSTEM_NAME linux-${CMAKE_SYSTEM_PROCESSOR})
endif()
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-${CPACK_SYSTEM_NAME})

set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The sample settings file is complete, so runs never rewrite it: dpkg keeps
# an operator's edits on upgrade and asks before replacing them.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/package/debian/conffiles "/opt/closure-report/closure-report.ini\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_BINARY_DIR}/package/debian/conffiles)

# Which install components go into which package (see cmake/install.cmake).
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/package/cpack-generator.cmake)
file(WRITE ${CPACK_PROJECT_CONFIG_FILE} "
set(build \"${CMAKE_CURRENT_BINARY_DIR}\")
if(CPACK_GENERATOR STREQUAL \"DEB\")
  set(CPACK_PACKAGING_INSTALL_PREFIX /opt/closure-report)
  set(components program doc debian-man)
else()
  # Archives hold one folder, closure-report/, to unpack where the program
  # is to live (for example into /opt).
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_PACKAGING_INSTALL_PREFIX /closure-report)
  set(components program doc man)
endif()
set(CPACK_INSTALL_CMAKE_PROJECTS)
foreach(component IN LISTS components)
  list(APPEND CPACK_INSTALL_CMAKE_PROJECTS \"\${build}\" closure-report \${component} /)
endforeach()
")
include(CPack)

# What `cmake --install` puts where.
#
# The program reads its settings file from beside itself and resolves
# relative file arguments against its own folder, so it gets a folder of its
# own: the install prefix itself. The packages use /opt/closure-report; any
# other prefix works the same way. The manual and the documents go to the
# usual GNU places under that prefix.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  if(WIN32)
    # Not under "Program Files": the account that runs the program must be
    # able to write its folder.
    set(CMAKE_INSTALL_PREFIX "C:/closure-report" CACHE PATH "Install prefix: the program's own folder" FORCE)
  else()
    set(CMAKE_INSTALL_PREFIX "/opt/closure-report" CACHE PATH "Install prefix: the program's own folder" FORCE)
  endif()
endif()
if(WIN32)
  # A Windows folder keeps its documents in doc\, not share\doc\closure-report\.
  set(CMAKE_INSTALL_DOCDIR doc CACHE PATH "Documents, relative to the install prefix")
endif()
include(GNUInstallDirs)

# The manual page names the project's version and the date of its entry in
# CHANGELOG.md, filled in whenever the project is configured, so that a new
# version can't leave the page behind.
string(REPLACE "." "\\." version_pattern "${PROJECT_VERSION}")
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md release_heading REGEX "^## ${version_pattern} - [0-9]+-[0-9]+-[0-9]+$")
if(release_heading)
  string(REGEX REPLACE "^## [^ ]+ - " "" CLOSURE_REPORT_RELEASE_DATE "${release_heading}")
else()
  set(CLOSURE_REPORT_RELEASE_DATE unreleased)
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
set(closure_report_man ${CMAKE_CURRENT_BINARY_DIR}/man/closure-report.1)
configure_file(man/closure-report.1 ${closure_report_man} @ONLY)

install(TARGETS closure-report RUNTIME DESTINATION . COMPONENT program)

# Files an operator edits in the program's folder: the settings file beside
# the program, and on Windows the Task Scheduler wrapper, which starts the
# program beside itself. No package and no install carries them under their
# own names, so that unpacking an archive over an installed copy, or
# installing again, never replaces an edited one: each goes in as a sample,
# closure-report.ini.sample and closure-report.cmd.sample, renewed each time,
# and `cmake --install` (the component `settings`, which the archives leave
# out) copies a sample to its own name only where no file of that name is
# there yet. On Windows the settings file gets CR LF line ends, which every
# editor there shows as lines.
if(WIN32)
  configure_file(examples/closure-report.ini ${CMAKE_CURRENT_BINARY_DIR}/package/closure-report.ini.sample
                 @ONLY NEWLINE_STYLE CRLF)
  configure_file(contrib/windows/closure-report.cmd ${CMAKE_CURRENT_BINARY_DIR}/package/closure-report.cmd.sample
                 COPYONLY)
  set(closure_report_site_files ${CMAKE_CURRENT_BINARY_DIR}/package/closure-report.ini.sample
      ${CMAKE_CURRENT_BINARY_DIR}/package/closure-report.cmd.sample)
else()
  configure_file(examples/closure-report.ini ${CMAKE_CURRENT_BINARY_DIR}/package/closure-report.ini.sample COPYONLY)
  set(closure_report_site_files ${CMAKE_CURRENT_BINARY_DIR}/package/closure-report.ini.sample)
endif()
install(FILES ${closure_report_site_files} DESTINATION . COMPONENT program)
install(CODE "set(closure_report_site_files \"${closure_report_site_files}\")" COMPONENT settings)
install(CODE [[
  foreach(sample IN LISTS closure_report_site_files)
    get_filename_component(name "${sample}" NAME)
    string(REGEX REPLACE "\\.sample$" "" name "${name}")
    if(EXISTS "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${name}")
      message(STATUS "Kept: $ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${name} (the new sample is ${name}.sample)")
    else()
      file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}" TYPE FILE RENAME "${name}" FILES "${sample}")
    endif()
  endforeach()
]] COMPONENT settings)

install(FILES LICENSE README.md CHANGELOG.md examples/closures.csv DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT doc)
# The operator's documents, in a docs folder as in the source, so that the
# README's links hold in the installed copy too.
set(closure_report_operator_docs docs/operating.md docs/list-format.md docs/publishing.md docs/sample-page.png)
install(FILES ${closure_report_operator_docs} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs COMPONENT doc)
if(NOT WIN32)
  install(FILES ${closure_report_man} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT man)
endif()

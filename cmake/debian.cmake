# The Debian package, laid out by Debian's rules rather than as a folder of
# its own: the program in /usr/lib/closure-report with /usr/bin/closure-report
# a link to it, the settings file a configuration file in /etc, reached from
# beside the program by a link, the manual and the documents where Debian
# keeps them. The install component `deb` stages these files; the target
# `deb` adds the control files and builds the package with dpkg-deb
# (cmake/build-deb).
#
#   cmake -S . -B build-deb -DCMAKE_BUILD_TYPE=Release -DCLOSURE_REPORT_DEBIAN=ON
#   cmake --build build-deb --target deb     # build-deb/closure-report_<version>-<revision>_<arch>.deb
set(CLOSURE_REPORT_DEBIAN_REVISION 1 CACHE STRING "Debian revision of the package (the part of its version after the '-')")

find_program(GZIP_PROGRAM gzip REQUIRED)
set(debian_files ${CMAKE_CURRENT_BINARY_DIR}/package/debian)
set(closure_report_man_gz ${debian_files}/closure-report.1.gz)
add_custom_command(OUTPUT ${closure_report_man_gz}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${debian_files}
  COMMAND ${GZIP_PROGRAM} -9nc ${closure_report_man} > ${closure_report_man_gz}
  DEPENDS ${closure_report_man} VERBATIM)

set(libdir /usr/lib/closure-report)
set(docdir /usr/share/doc/closure-report)
install(TARGETS closure-report RUNTIME DESTINATION ${libdir} COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES examples/closure-report.ini DESTINATION /etc/closure-report COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${closure_report_man_gz} DESTINATION /usr/share/man/man1 COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES README.md examples/closures.csv DESTINATION ${docdir} COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${closure_report_operator_docs} DESTINATION ${docdir}/docs COMPONENT deb EXCLUDE_FROM_ALL)
# Scheduling, as a service package has it: the account and the cron job's
# lock folder made by postinst (cmake/build-deb adds the maintainer
# scripts), the units installed but not enabled, and one file in /etc that
# names the list and the page for the units and the cron job alike.
install(FILES contrib/debian/default DESTINATION /etc/default RENAME closure-report COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES contrib/systemd/closure-report.service contrib/systemd/closure-report.timer
              contrib/systemd/closure-report.path contrib/systemd/closure-report-alert@.service
        DESTINATION /lib/systemd/system COMPONENT deb EXCLUDE_FROM_ALL)
install(PROGRAMS contrib/systemd/closure-report-generator DESTINATION /lib/systemd/system-generators
        COMPONENT deb EXCLUDE_FROM_ALL)
# The cron job and the generator read /etc/default/closure-report through
# one shared file of shell functions, sourced by both.
install(PROGRAMS contrib/cron/closure-report-cron contrib/systemd/closure-report-alert DESTINATION ${libdir}
        COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES contrib/common/closure-report-defaults DESTINATION ${libdir} COMPONENT deb EXCLUDE_FROM_ALL)
# Not in /etc/cron.d, where cron would run it at once: the operator copies
# it there to schedule by cron instead of by the timer.
install(FILES contrib/cron/closure-report DESTINATION /usr/share/closure-report RENAME cron COMPONENT deb
        EXCLUDE_FROM_ALL)
# The program finds its settings file beside itself, also when started as
# /usr/bin/closure-report or by bare name, and reads it through the link.
# A link within /usr is relative, one from /usr to /etc absolute (Debian's
# rule for links).
install(CODE "
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}/usr/bin\")
  file(CREATE_LINK ../lib/closure-report/closure-report \"\$ENV{DESTDIR}/usr/bin/closure-report\" SYMBOLIC)
  file(CREATE_LINK /etc/closure-report/closure-report.ini \"\$ENV{DESTDIR}${libdir}/closure-report.ini\" SYMBOLIC)
" COMPONENT deb EXCLUDE_FROM_ALL)

find_program(BASH_PROGRAM bash REQUIRED)
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE debian_arch OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
set(debian_package
    ${CMAKE_CURRENT_BINARY_DIR}/closure-report_${PROJECT_VERSION}-${CLOSURE_REPORT_DEBIAN_REVISION}_${debian_arch}.deb)
add_custom_target(deb
  COMMAND ${BASH_PROGRAM} ${PROJECT_SOURCE_DIR}/cmake/build-deb
          --build ${CMAKE_CURRENT_BINARY_DIR} --source ${PROJECT_SOURCE_DIR} --output ${debian_package}
          --version ${PROJECT_VERSION}-${CLOSURE_REPORT_DEBIAN_REVISION}
          --maintainer ${CLOSURE_REPORT_MAINTAINER} --summary ${PROJECT_DESCRIPTION} --strip ${CMAKE_STRIP}
  DEPENDS closure-report ${closure_report_man_gz}
  COMMENT "Building ${debian_package}"
  VERBATIM)

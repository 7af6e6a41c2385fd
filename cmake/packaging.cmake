# Installation (cmake --install), the Debian package (cpack -G DEB) and the source
# tarball (cpack --config CPackSourceConfig.cmake).
include(GNUInstallDirs)

set(FXREF_MAINTAINER "fxref authors <fxref@example.org>" CACHE STRING
    "Maintainer of the Debian package, who also signs its changelog: Name <address>")
if(NOT FXREF_MAINTAINER MATCHES "^[^<>@]*[^<>@ ] <[^<>@ ]+@[^<>@ ]+\\.[^<>@ ]+>$")
  message(FATAL_ERROR "FXREF_MAINTAINER reads '${FXREF_MAINTAINER}': it must be Name <address>")
endif()

find_program(FXREF_GZIP gzip REQUIRED)
find_program(FXREF_AWK NAMES awk mawk gawk REQUIRED)

# The manual page and the changelog are installed compressed, by gzip -9n: without the
# file's name and time, so that the same text always gives the same bytes.
set(FXREF_DOC_BUILD_DIR ${PROJECT_BINARY_DIR}/doc)
add_custom_command(
  OUTPUT ${FXREF_DOC_BUILD_DIR}/fxref.1.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${FXREF_DOC_BUILD_DIR}
  COMMAND ${FXREF_GZIP} -9nc ${PROJECT_SOURCE_DIR}/docs/fxref.1 > ${FXREF_DOC_BUILD_DIR}/fxref.1.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/docs/fxref.1
  COMMENT "Compressing the manual page"
  VERBATIM)
# The changelog is NEWS in the form Debian reads: the package is built from its own
# source, so it is a native package and its changelog is changelog.gz.
add_custom_command(
  OUTPUT ${FXREF_DOC_BUILD_DIR}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${FXREF_DOC_BUILD_DIR}
  COMMAND ${FXREF_AWK} -v package=${PROJECT_NAME} -v maintainer=${FXREF_MAINTAINER}
          -f ${PROJECT_SOURCE_DIR}/cmake/news-to-changelog.awk ${PROJECT_SOURCE_DIR}/NEWS
          > ${FXREF_DOC_BUILD_DIR}/changelog
  COMMAND ${FXREF_GZIP} -9nf ${FXREF_DOC_BUILD_DIR}/changelog
  DEPENDS ${PROJECT_SOURCE_DIR}/NEWS ${PROJECT_SOURCE_DIR}/cmake/news-to-changelog.awk
  COMMENT "Writing the changelog from NEWS"
  VERBATIM)
add_custom_target(fxref_docs ALL
                  DEPENDS ${FXREF_DOC_BUILD_DIR}/fxref.1.gz ${FXREF_DOC_BUILD_DIR}/changelog.gz)

# The copyright file in Debian's machine-readable form: the notice and the terms of
# LICENSE, the terms as a field's continuation lines (a blank first, "." for an empty
# line).
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE FXREF_LICENSE)
if(NOT FXREF_LICENSE MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.+[^\n])\n*$")
  message(FATAL_ERROR "LICENSE has no line 'Copyright (c) ...' followed by the terms")
endif()
set(FXREF_COPYRIGHT "${CMAKE_MATCH_1}")
string(REPLACE "\n\n" "\n.\n" FXREF_LICENSE_TERMS "${CMAKE_MATCH_2}")
string(REPLACE "\n" "\n " FXREF_LICENSE_TERMS " ${FXREF_LICENSE_TERMS}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/copyright.in ${FXREF_DOC_BUILD_DIR}/copyright @ONLY)

install(TARGETS fxref RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped program (cpack, cmake --install --strip) also loses the compiler's notes,
# as Debian's own packaging tools leave it.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/fxref\"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()")
install(FILES ${FXREF_DOC_BUILD_DIR}/fxref.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md examples/SAMPLE.FOR ${FXREF_DOC_BUILD_DIR}/copyright
              ${FXREF_DOC_BUILD_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${FXREF_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${FXREF_MAINTAINER}")
# Debian's synopsis is a phrase, not a sentence: no capital, no full stop.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "cross-reference lister for fixed-form FORTRAN")
set(CPACK_PACKAGE_DESCRIPTION "\
fxref lists a fixed-form FORTRAN program on a line printer (a file, a
device, a pipe into a spooler or standard output), with a number before
the first line of every statement, and prints for every program unit a
cross-reference page: every word of the unit in byte order with the
numbers of the statements that use it.

In a terminal its console shows each line as it is read; from scripts
and pipes the dialogue is a plain transcript on standard input and
output.")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
find_program(FXREF_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(FXREF_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libncursesw6, libtinfo6, libstdc++6, libc6")
endif()

# The source tarball holds the checkout as git holds it: no build folders, no printed
# output, no repository. The patterns are anchored at the source folder, so that the
# folders above it, whatever their names, do not count.
string(REGEX REPLACE "([][+.*?()^$|\\\\])" "\\\\\\1" FXREF_SOURCE_REGEX "${PROJECT_SOURCE_DIR}")
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION})
set(CPACK_SOURCE_IGNORE_FILES
    "^${FXREF_SOURCE_REGEX}/\\.git(/|$)"
    "^${FXREF_SOURCE_REGEX}/build[^/]*(/|$)"
    "^${FXREF_SOURCE_REGEX}/dist(/|$)"
    "/LPT1\\.PRN$"
    "~$"
    "\\.swp$")
# The patterns reach cpack as written here, their backslashes and dollars too.
set(CPACK_VERBATIM_VARIABLES TRUE)
include(CPack)

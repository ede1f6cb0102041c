# The Debian package (scripts/package): what a system installs beyond `cmake --install`'s
# programs, entry, icons and manual, and CPack's DEB settings.
include(GNUInstallDirs)

# Man pages from the programs' own --help texts, so that they list every option the programs
# take. Compressed as Debian wants them (gzip -9n: no name, no time stamp). Not in the sanitized
# and fuzzing builds, which ship nothing.
find_program(VELMORA_GZIP gzip)
find_program(VELMORA_AWK NAMES awk mawk gawk)
set(_man ${CMAKE_BINARY_DIR}/man)
set(_manpages)
if(VELMORA_SANITIZERS OR VELMORA_FUZZ)
  message(STATUS "a sanitized or fuzzing build: no man pages")
elseif(VELMORA_GZIP AND VELMORA_AWK)
  set(_gen ${CMAKE_SOURCE_DIR}/cmake/manpage.sh)
  add_custom_command(
    OUTPUT ${_man}/velmora-cli.1 ${_man}/velmora-cli.1.gz
    COMMAND sh ${_gen} ${VELMORA_AWK} ${PROJECT_VERSION} ${CMAKE_SOURCE_DIR}/docs/man/velmora-cli.1.in
            ${_man}/velmora-cli.1 $<TARGET_FILE:velmora-cli>
    COMMAND ${VELMORA_GZIP} -9n -c ${_man}/velmora-cli.1 > ${_man}/velmora-cli.1.gz
    DEPENDS velmora-cli ${_gen} ${CMAKE_SOURCE_DIR}/cmake/manpage.awk ${CMAKE_SOURCE_DIR}/docs/man/velmora-cli.1.in
    COMMENT "Generating velmora-cli(1)")
  list(APPEND _manpages ${_man}/velmora-cli.1.gz)
  if(TARGET velmora)
    add_custom_command(
      OUTPUT ${_man}/velmora.1 ${_man}/velmora.1.gz
      COMMAND sh ${_gen} ${VELMORA_AWK} ${PROJECT_VERSION} ${CMAKE_SOURCE_DIR}/docs/man/velmora.1.in
              ${_man}/velmora.1 $<TARGET_FILE:velmora>
      COMMAND ${VELMORA_GZIP} -9n -c ${_man}/velmora.1 > ${_man}/velmora.1.gz
      DEPENDS velmora ${_gen} ${CMAKE_SOURCE_DIR}/cmake/manpage.awk ${CMAKE_SOURCE_DIR}/docs/man/velmora.1.in
      COMMENT "Generating velmora(1)")
    list(APPEND _manpages ${_man}/velmora.1.gz)
  endif()
  add_custom_target(velmora_manpages ALL DEPENDS ${_manpages})
  install(FILES ${_manpages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

  # The Debian changelog, compressed likewise.
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/deb/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/deb
    COMMAND ${VELMORA_GZIP} -9n -c ${CMAKE_SOURCE_DIR}/data/deb/changelog > ${CMAKE_BINARY_DIR}/deb/changelog.gz
    DEPENDS ${CMAKE_SOURCE_DIR}/data/deb/changelog)
  add_custom_target(velmora_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/deb/changelog.gz)
  install(FILES ${CMAKE_BINARY_DIR}/deb/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
else()
  message(STATUS "gzip or awk missing: no man pages")
endif()

install(FILES ${CMAKE_SOURCE_DIR}/data/velmora.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo RENAME org.velmora.velmora.metainfo.xml)
install(FILES ${CMAKE_SOURCE_DIR}/data/completion/velmora-cli.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME velmora-cli)
install(FILES ${CMAKE_SOURCE_DIR}/data/deb/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_SOURCE_DIR}/data/deb/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME velmora)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Velmora developers")
set(CPACK_PACKAGE_CONTACT "The Velmora developers <developers@velmora.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interactive curve fitting of (x, y) data")
# The long description after the summary: each line a line of the control file (CPack indents
# them and writes "." for the empty ones).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Velmora fits models to measured (x, y) data and compares the fits: linear,
quadratic and polynomial regression, 29 nonlinear models fitted by the
Marquardt-Levenberg method, interpolation and splines, and models written as an
expression. Fitscout fits every applicable model and ranks them; each fit shows
its curve with the data, standard errors, 95 % intervals, confidence and
prediction bands and residuals, and the curve can be evaluated, differentiated,
integrated, solved, tabulated and exported.

The package holds the desktop program velmora and velmora-cli, which runs every
computation without a display, for scripts and batch engines.")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Depends from the shared libraries the programs link (the Qt 6 libraries, the C++ runtime).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                                GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)

# The Debian package: what it holds besides the three programs (their install
# rules sit in gui/, cli/ and sim/) and CPack's settings. `cpack --preset
# package`, after building that preset, writes tallyscope_<version>_amd64.deb
# (scripts/package.sh does both and checks the result). The Windows build
# makes a ZIP instead (cmake/PackagingWindows.cmake).
set(packaging_src ${PROJECT_SOURCE_DIR}/packaging)
set(packaging_out ${PROJECT_BINARY_DIR}/packaging)
set(package_contact "Tallyscope maintainers <maintainers@users.noreply.c-seed-f2725370.example>")

# The version is set once, in project(); the changelog's newest entry has to
# agree, and its date is the one the manual pages show.
file(READ ${packaging_src}/changelog changelog)
if(NOT changelog MATCHES "^tallyscope \\(([^)]+)\\)" OR NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/changelog: the newest entry is not version ${PROJECT_VERSION}; "
                      "add an entry for it at the top")
endif()
if(NOT changelog MATCHES "\n -- [^\n]+  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "packaging/changelog: the newest entry has no trailer line with its date")
endif()
set(day ${CMAKE_MATCH_1})
set(year ${CMAKE_MATCH_3})
list(FIND "Jan;Feb;Mar;Apr;May;Jun;Jul;Aug;Sep;Oct;Nov;Dec" ${CMAKE_MATCH_2} month)
math(EXPR month "${month} + 1")
string(LENGTH "${day}" day_digits)
string(LENGTH "${month}" month_digits)
if(day_digits EQUAL 1)
  set(day 0${day})
endif()
if(month_digits EQUAL 1)
  set(month 0${month})
endif()
set(TALLYSCOPE_DATE ${year}-${month}-${day})
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/PackagingWindows.cmake)
  return()
endif()

# Debian wants manual pages and the changelog compressed at the highest level,
# without a name or time stamp inside.
set(compressed)
function(gzipped source target)
  add_custom_command(OUTPUT ${target}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${target}
    COMMAND gzip -9nf ${target}
    DEPENDS ${source}
    COMMENT "Compressing ${target}")
  set(compressed ${compressed} ${target}.gz PARENT_SCOPE)
endfunction()

foreach(page tallyscope tallyscope-cli tallyscope-sim)
  configure_file(${PROJECT_SOURCE_DIR}/docs/man/${page}.1 ${packaging_out}/configured/${page}.1 @ONLY)
  gzipped(${packaging_out}/configured/${page}.1 ${packaging_out}/man/${page}.1)
  install(FILES ${packaging_out}/man/${page}.1.gz DESTINATION share/man/man1)
endforeach()
# A native package (this tree is its own upstream): the changelog is changelog.gz.
gzipped(${packaging_src}/changelog ${packaging_out}/doc/changelog)
install(FILES ${packaging_out}/doc/changelog.gz ${packaging_src}/copyright DESTINATION share/doc/tallyscope)

install(FILES ${packaging_src}/tallyscope.desktop DESTINATION share/applications)
install(FILES ${packaging_src}/tallyscope.svg DESTINATION share/icons/hicolor/scalable/apps)
find_program(TALLYSCOPE_RSVG_CONVERT rsvg-convert)
if(TALLYSCOPE_RSVG_CONVERT)
  set(icon_png ${packaging_out}/icons/48x48/tallyscope.png)
  add_custom_command(OUTPUT ${icon_png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${packaging_out}/icons/48x48
    COMMAND ${TALLYSCOPE_RSVG_CONVERT} -w 48 -h 48 -o ${icon_png} ${packaging_src}/tallyscope.svg
    DEPENDS ${packaging_src}/tallyscope.svg
    COMMENT "Rendering the 48 px icon")
  list(APPEND compressed ${icon_png})
  install(FILES ${icon_png} DESTINATION share/icons/hicolor/48x48/apps)
else()
  message(STATUS "rsvg-convert not found: the package gets only the scalable icon")
endif()
add_custom_target(package_files ALL DEPENDS ${compressed})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tallyscope)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tallyscope maintainers")
set(CPACK_PACKAGE_CONTACT ${package_contact})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "service utility for Orvek online cash registers")
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Tallyscope connects to one Orvek online cash register (KKT) over a serial port\n"
    "or TCP, reads its state, registers it with its fiscal storage, pushes unsent\n"
    "fiscal documents to the fiscal data operator (OFD), edits its service\n"
    "settings and runs service operations. The user interface is in Russian.\n"
    "\n"
    "The package holds the desktop program (tallyscope), the command-line tool\n"
    "for scripts and diagnostics (tallyscope-cli) and a simulated register with\n"
    "a simulated OFD server for demonstrations and tests (tallyscope-sim).")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# What the libraries do not show: Qt's Russian texts for the dialogs' standard
# buttons, and the fonts the window asks for (gui/fonts.cpp): DejaVu for text,
# then a font with the symbols of its captions (⦿ ○ 🔽 🔼 ↻) — Symbola has them
# all, Noto's symbol and colour emoji fonts between them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n, fonts-dejavu-core, fonts-symbola | fonts-noto-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-color-emoji")
include(CPack)

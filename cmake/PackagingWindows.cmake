# The Windows archive: `cpack --preset windows`, after building that preset,
# writes build/windows/tallyscope-<version>-win64.zip with the two programs
# (each runs alone: the runtime is linked in), the manual pages as UTF-8 text
# and README.txt, the README's "Windows" section. Included by Packaging.cmake
# once the version and the pages' date are known.
set(packaging_out ${PROJECT_BINARY_DIR}/packaging)

# Manual pages as text: groff on the build machine, without the terminal's
# bold and underline, with Windows line ends for Notepad.
find_program(TALLYSCOPE_GROFF groff)
if(NOT TALLYSCOPE_GROFF)
  message(FATAL_ERROR "groff is missing (Debian package groff-base): the archive holds the manual pages as text")
endif()
set(pages_text)
foreach(page tallyscope tallyscope-cli tallyscope-sim)
  configure_file(${PROJECT_SOURCE_DIR}/docs/man/${page}.1 ${packaging_out}/configured/${page}.1 @ONLY)
  set(text ${packaging_out}/doc/${page}.txt)
  add_custom_command(OUTPUT ${text}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${packaging_out}/doc
    COMMAND ${CMAKE_COMMAND} -E env GROFF_NO_SGR=1 ${TALLYSCOPE_GROFF} -man -rHY=0 -Tutf8 -P-bcou
            ${packaging_out}/configured/${page}.1 > ${text}.lf
    COMMAND sed "s/$/\\r/" ${text}.lf > ${text}
    DEPENDS ${packaging_out}/configured/${page}.1
    COMMENT "Manual page ${page}(1) as text"
    VERBATIM)
  list(APPEND pages_text ${text})
endforeach()
add_custom_target(windows_manual_pages ALL DEPENDS ${pages_text})
install(FILES ${pages_text} DESTINATION doc)

# README.txt: the README's "Windows" section, from its heading to the next.
file(READ ${PROJECT_SOURCE_DIR}/README.md readme)
string(FIND "${readme}" "\n## Windows\n" start)
if(start EQUAL -1)
  message(FATAL_ERROR "README.md has no section \"## Windows\" for the archive's README.txt")
endif()
math(EXPR start "${start} + 1")
string(SUBSTRING "${readme}" ${start} -1 section)
string(FIND "${section}" "\n## " end)
if(NOT end EQUAL -1)
  string(SUBSTRING "${section}" 0 ${end} section)
endif()
string(REPLACE "\n" "\r\n" section "Tallyscope ${PROJECT_VERSION} for Windows\r\n\r\n${section}\n")
file(WRITE ${packaging_out}/README.txt "${section}")
install(FILES ${packaging_out}/README.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME tallyscope)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tallyscope maintainers")
set(CPACK_SYSTEM_NAME win64)
set(CPACK_PACKAGE_FILE_NAME tallyscope-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)
include(CPack)

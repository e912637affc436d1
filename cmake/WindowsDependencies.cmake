# The libraries of the Windows cross build, all from Debian: Debian's packages
# hold Linux builds, so the header-only ones are taken from /usr/include by
# name (never the whole folder, whose C library headers are Linux's), and
# GoogleTest and pugixml are compiled here from their Debian sources.

# asio and nlohmann-json (libasio-dev, nlohmann-json3-dev): a folder of links
# to just their headers.
set(debian_headers ${PROJECT_BINARY_DIR}/debian-headers)
file(MAKE_DIRECTORY ${debian_headers})
foreach(entry asio asio.hpp nlohmann)
  if(NOT EXISTS /usr/include/${entry})
    message(FATAL_ERROR "/usr/include/${entry} is missing: run scripts/install-deps.sh")
  endif()
  file(CREATE_LINK /usr/include/${entry} ${debian_headers}/${entry} SYMBOLIC)
endforeach()

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${debian_headers})

# Windows 10 is the oldest system served; asio wants the version said, and
# windows.h's min and max macros would hide std::min and std::max.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 NOMINMAX WIN32_LEAN_AND_MEAN)
add_library(tallyscope_windows_asio INTERFACE IMPORTED)
set_target_properties(tallyscope_windows_asio PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${debian_headers}
  INTERFACE_LINK_LIBRARIES "ws2_32;mswsock")

# GCC 12 warns wrongly inside libstdc++'s std::string once it inlines at -O2
# and above (GCC bugs 105329 and 105651); the Linux strict build is -O0 and
# keeps both warnings.
add_compile_options(-Wno-restrict -Wno-maybe-uninitialized)

# pugixml from Debian's source package, which scripts/install-deps.sh unpacks
# into a cache folder outside the tree (scripts/fetch-pugixml-source.sh).
if(NOT TALLYSCOPE_PUGIXML_SOURCE)
  if(DEFINED ENV{TALLYSCOPE_DEPS_CACHE})
    set(deps_cache $ENV{TALLYSCOPE_DEPS_CACHE})
  elseif(DEFINED ENV{XDG_CACHE_HOME})
    set(deps_cache $ENV{XDG_CACHE_HOME}/tallyscope)
  else()
    set(deps_cache $ENV{HOME}/.cache/tallyscope)
  endif()
  file(GLOB pugixml_found LIST_DIRECTORIES true ${deps_cache}/pugixml/pugixml-*/CMakeLists.txt)
  if(NOT pugixml_found)
    message(FATAL_ERROR "pugixml's Debian source is not in ${deps_cache}/pugixml: run "
                        "scripts/install-deps.sh (or scripts/fetch-pugixml-source.sh), or set "
                        "TALLYSCOPE_PUGIXML_SOURCE to an unpacked pugixml source folder")
  endif()
  list(GET pugixml_found 0 pugixml_found)
  get_filename_component(pugixml_found ${pugixml_found} DIRECTORY)
  set(TALLYSCOPE_PUGIXML_SOURCE ${pugixml_found} CACHE PATH "pugixml's source folder (Debian's source package)")
endif()
set(CMAKE_POLICY_DEFAULT_CMP0077 NEW)  # their option()s take the values set here
set(BUILD_SHARED_LIBS OFF)
set(PUGIXML_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(PUGIXML_INSTALL OFF CACHE BOOL "" FORCE)
add_subdirectory(${TALLYSCOPE_PUGIXML_SOURCE} ${PROJECT_BINARY_DIR}/third_party/pugixml EXCLUDE_FROM_ALL SYSTEM)

# GoogleTest from Debian's googletest package, which ships its source.
if(TALLYSCOPE_TESTS)
  set(TALLYSCOPE_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's source folder")
  if(NOT EXISTS ${TALLYSCOPE_GOOGLETEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "${TALLYSCOPE_GOOGLETEST_SOURCE} has no GoogleTest source: run scripts/install-deps.sh")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(${TALLYSCOPE_GOOGLETEST_SOURCE} ${PROJECT_BINARY_DIR}/third_party/googletest
                   EXCLUDE_FROM_ALL SYSTEM)
endif()

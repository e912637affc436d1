# ts_platform_sources(VAR): leaves out of the list in VAR the sources that
# belong to the other system: foo_windows.cpp builds only for Windows,
# foo_posix.cpp and foo_linux.cpp only elsewhere; their tests likewise
# (foo_windows_test.cpp).
function(ts_platform_sources var)
  set(found ${${var}})
  if(WIN32)
    list(FILTER found EXCLUDE REGEX "_(posix|linux)(_test)?\\.cpp$")
  else()
    list(FILTER found EXCLUDE REGEX "_windows(_test)?\\.cpp$")
  endif()
  set(${var} ${found} PARENT_SCOPE)
endfunction()

# ts_sources(VAR DIR): every .cpp under DIR and its feature folders, leaving
# out tests/ and program/ (those build programs of their own) and the other
# system's forms (ts_platform_sources).
function(ts_sources var dir)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp)
  list(FILTER found EXCLUDE REGEX "^${dir}/(.+/)?(tests|program)/")
  ts_platform_sources(found)
  set(${var} ${found} PARENT_SCOPE)
endfunction()

# ts_add_layer(NAME DEPS...): a static library from the folder's sources (see
# ts_sources), and, when tests are on, one GoogleTest program from everything
# under its tests/.
function(ts_add_layer name)
  ts_sources(sources ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT sources)
    # A layer with no sources yet is only its dependencies.
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ts_common ${ARGN})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ts_common ${ARGN})
  if(TALLYSCOPE_TESTS AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    file(GLOB_RECURSE test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    ts_platform_sources(test_sources)
    ts_drop_linux_only(test_sources)
    if(test_sources)
      add_executable(${name}_tests ${test_sources})
      target_link_libraries(${name}_tests PRIVATE ${name} ts_testsupport GTest::gtest GTest::gtest_main)
      gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS ${name})
    endif()
  endif()
endfunction()

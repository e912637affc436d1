# Tests that need Linux itself, left out when TALLYSCOPE_LINUX_TESTS is off
# (the Windows build): the serial link's tests over pseudo-terminals, the
# network namespaces, the desktop session. Paths are relative to the source
# root; a folder stands for everything under it.
set(TALLYSCOPE_LINUX_ONLY_TESTS
  # a FIFO among the files replaced
  common/tests/files_test.cpp
  # local time in a zone given as a POSIX rule through TZ
  common/tests/local_time_test.cpp
  # the serial link and its port lock over pseudo-terminals, a holder found by its process
  driver/tests/link_serial_test.cpp
  driver/tests/trace/traffic_trace_serial_test.cpp
  driver/tests/port_access_test.cpp
  testsupport/raw_pty.cpp
  testsupport/serial_device.cpp
  testsupport/unprivileged.cpp
  tests/cli/serial_port_test.cpp
  # profiles: the open-files limit (sys/resource.h); the sequence and the
  # reports' folder under $HOME: setenv
  app/tests/connection/connection_profiles_test.cpp
  app/tests/connection/connection_sequence_test.cpp
  app/tests/registration/reports_test.cpp
  # cases over the serial link (the pseudo-terminal fixture) beside TCP ones
  driver/tests/link_transport_test.cpp
  app/tests/fiscal/fiscal_outcomes_test.cpp
  app/tests/fiscal/fiscal_proof_test.cpp
  app/tests/fiscal/fiscal_chaos_test.cpp
  sim/tests/register_lifecycle_test.cpp
  sim/tests/link_faults_test.cpp
  sim/tests/replay/replay_serial_test.cpp
  # the simulated register and its OFD server in one process: under Wine the
  # OFD exchange of a document read from the register does not end (the
  # Windows command line against the Linux simulator's OFD does: tests/wine)
  sim/tests/register_ofd_test.cpp
  # the simulator's TCP link against stalled clients, watched with poll()
  sim/tests/tcp_link_test.cpp
  # a full disk through the file size limit (setrlimit, SIGXFSZ)
  app/tests/archive/archive_full_disk_test.cpp
  # the support bundle packed and unpacked with the system's tar (and failed with false)
  app/tests/support/support_bundle_test.cpp
  gui/tests/window/support_saving_test.cpp
  # the command line run as a child process (posix_spawn; its Windows form is still to come)
  tests/cli
  # network namespaces, the desktop session
  tests/netns
  tests/desktop
)

# ts_linux_only(PATH VAR): VAR is true when PATH (absolute) is one of the
# listed tests, or under a listed folder, and the Linux-only tests are off.
function(ts_linux_only path var)
  set(${var} FALSE PARENT_SCOPE)
  if(TALLYSCOPE_LINUX_TESTS)
    return()
  endif()
  file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${path})
  foreach(entry ${TALLYSCOPE_LINUX_ONLY_TESTS})
    if(relative STREQUAL entry OR relative MATCHES "^${entry}/")
      set(${var} TRUE PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

# ts_drop_linux_only(VAR): removes the listed tests from the list of sources
# in VAR when the Linux-only tests are off.
function(ts_drop_linux_only var)
  set(kept)
  foreach(file ${${var}})
    ts_linux_only(${file} linux_only)
    if(NOT linux_only)
      list(APPEND kept ${file})
    endif()
  endforeach()
  set(${var} ${kept} PARENT_SCOPE)
endfunction()

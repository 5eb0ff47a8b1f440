# kalkulo_add_gtest(NAME name SOURCES ... LIBS ... [QT] [TIMEOUT s])
# One GoogleTest executable; each test case becomes its own CTest test with a
# time limit. QT tests run on Qt's offscreen platform.
function(kalkulo_add_gtest)
  cmake_parse_arguments(T "QT" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 60)
  endif()
  foreach(source ${T_SOURCES})
    get_filename_component(source "${source}" ABSOLUTE)
    set_property(GLOBAL APPEND PROPERTY KALKULO_TEST_SOURCES "${source}")
  endforeach()
  if(KALKULO_UNDER_WINE)
    kalkulo_wine_obstacle(obstacle ${T_SOURCES})
    if(obstacle)
      # Named and counted, never silently left out: ctest lists it as not
      # run (disabled), with the reason in its name and labels.
      add_test(NAME ${T_NAME}.not_under_wine.${obstacle} COMMAND ${CMAKE_COMMAND} -E false)
      set_tests_properties(${T_NAME}.not_under_wine.${obstacle} PROPERTIES DISABLED TRUE
                           LABELS "not-under-wine;${obstacle}")
      return()
    endif()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${T_NAME} PRIVATE
    KALKULO_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    KALKULO_ASSETS_DIR="${PROJECT_SOURCE_DIR}/assets"
    KALKULO_BINARY_DIR="${PROJECT_BINARY_DIR}")
  set(env "")
  if(T_QT)
    set(env ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
  set(labels "")
  set(filter "")
  if(KALKULO_UNDER_WINE)
    # Counted by suite in ctest's label summary (one label: a list would be
    # taken apart into the properties' names and values).
    string(REGEX REPLACE "_.*" "" suite "${T_NAME}")
    set(labels LABELS wine-${suite})
    kalkulo_wine_cases(filter ${T_NAME} ${T_SOURCES})
  endif()
  gtest_discover_tests(${T_NAME}
    DISCOVERY_TIMEOUT 60 ${filter}
    PROPERTIES TIMEOUT ${T_TIMEOUT} ${env} ${labels})
endfunction()

# kalkulo_wine_cases(var target source ...)
# Single test cases that Wine cannot run, marked in their source by a line
# "// not_under_wine: Suite.Name reason" (where Wine's behaviour is not
# Windows'): each becomes a disabled test <target>.<Suite.Name>.not_under_wine.<reason>,
# and var receives the TEST_FILTER that leaves them out of the run.
function(kalkulo_wine_cases var target)
  set(excluded "")
  foreach(source ${ARGN})
    file(STRINGS "${source}" marks REGEX "^// not_under_wine: ")
    foreach(mark ${marks})
      string(REGEX MATCH "^// not_under_wine: ([A-Za-z0-9_]+\\.[A-Za-z0-9_]+) ([a-z_]+)$" matched "${mark}")
      if(NOT matched)
        message(FATAL_ERROR "${source}: a not_under_wine line needs a test name and a reason: ${mark}")
      endif()
      set(name ${target}.${CMAKE_MATCH_1}.not_under_wine.${CMAKE_MATCH_2})
      add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -E false)
      set_tests_properties(${name} PROPERTIES DISABLED TRUE LABELS "not-under-wine;${CMAKE_MATCH_2}")
      list(APPEND excluded ${CMAKE_MATCH_1})
    endforeach()
  endforeach()
  set(filter "")
  if(excluded)
    list(JOIN excluded ":" joined)
    set(filter TEST_FILTER "-${joined}")
  endif()
  set(${var} "${filter}" PARENT_SCOPE)
endfunction()

# kalkulo_wine_obstacle(var source ...)
# Why a test cannot run as a Windows program under Wine, as a short name, or
# empty: the FTP test servers are Linux processes that the test starts
# itself (fork, /usr/bin/python3, vsftpd), and some tests check POSIX
# permissions, descriptors or processes.
function(kalkulo_wine_obstacle var)
  set(reason "")
  foreach(source ${ARGN})
    file(READ "${source}" text)
    if(text MATCHES "support/(ftp_server|scripted_ftp_server|tcp_forwarder)\\.h")
      set(reason starts_linux_ftp_servers)
    elseif(text MATCHES "support/(tool_run|os_support)\\.h")
      set(reason runs_programs_through_a_posix_shell)
    elseif(text MATCHES "<(unistd|fcntl|sys/[a-z]+)\\.h>")
      set(reason checks_posix_files_or_processes)
    endif()
  endforeach()
  set(${var} "${reason}" PARENT_SCOPE)
endfunction()

# kalkulo_add_gtest_folder(PREFIX prefix [DIRECTORY dir] LIBS ... [QT] [TIMEOUT s]
#                          [EXCEPT name ...] [TARGETS_VAR var])
# Every *_test.cpp of the folder (default: the calling folder) becomes a
# GoogleTest executable <prefix>_<file name> as above, so a new test file is
# built without being listed anywhere. EXCEPT names files (without .cpp) that
# the caller adds itself with other options; TARGETS_VAR receives the names of
# the targets made here.
function(kalkulo_add_gtest_folder)
  cmake_parse_arguments(F "QT" "PREFIX;DIRECTORY;TIMEOUT;TARGETS_VAR" "LIBS;EXCEPT" ${ARGN})
  if(NOT F_DIRECTORY)
    set(F_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set(qt "")
  if(F_QT)
    set(qt QT)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS "${F_DIRECTORY}/*_test.cpp")
  set(targets "")
  foreach(source ${sources})
    get_filename_component(name "${source}" NAME_WE)
    if(name IN_LIST F_EXCEPT)
      continue()
    endif()
    # *_win_test.cpp test the Windows form of the platform layer: built for
    # Windows only (and counted as built elsewhere).
    if(name MATCHES "_win_test$" AND NOT WIN32)
      set_property(GLOBAL APPEND PROPERTY KALKULO_TEST_SOURCES "${source}")
      continue()
    endif()
    kalkulo_add_gtest(NAME ${F_PREFIX}_${name} SOURCES ${source} LIBS ${F_LIBS} ${qt} TIMEOUT ${F_TIMEOUT})
    list(APPEND targets ${F_PREFIX}_${name})
  endforeach()
  if(F_TARGETS_VAR)
    set(${F_TARGETS_VAR} ${targets} PARENT_SCOPE)
  endif()
endfunction()

# kalkulo_check_tests_built(ROOT dir [IGNORE subfolder ...])
# Stops the configuration (and so the build, which re-runs it when a file is
# added) when a *_test.cpp under ROOT is a source of no target made by
# kalkulo_add_gtest: a test that is written but never run.
function(kalkulo_check_tests_built)
  cmake_parse_arguments(C "" "ROOT" "IGNORE" ${ARGN})
  file(GLOB_RECURSE found CONFIGURE_DEPENDS "${C_ROOT}/*_test.cpp")
  get_property(built GLOBAL PROPERTY KALKULO_TEST_SOURCES)
  include(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/KalkuloTestsBuilt.cmake)
  kalkulo_unbuilt_tests(unbuilt ROOT "${C_ROOT}" FOUND "${found}" BUILT "${built}" IGNORE "${C_IGNORE}")
  if(unbuilt)
    list(JOIN unbuilt "\n  " lines)
    message(FATAL_ERROR "Test files built by no target:\n  ${lines}\n"
                        "Put them in a folder whose CMakeLists.txt calls kalkulo_add_gtest_folder, "
                        "or add them with kalkulo_add_gtest.")
  endif()
endfunction()

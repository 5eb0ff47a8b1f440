# kalkulo_add_gtest(NAME name SOURCES ... LIBS ... [QT] [TIMEOUT s])
# One GoogleTest executable; each test case becomes its own CTest test with a
# time limit. QT tests run on Qt's offscreen platform.
function(kalkulo_add_gtest)
  cmake_parse_arguments(T "QT" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 60)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${T_NAME} PRIVATE
    KALKULO_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    KALKULO_ASSETS_DIR="${PROJECT_SOURCE_DIR}/assets"
    KALKULO_BINARY_DIR="${PROJECT_BINARY_DIR}")
  set(env "")
  if(T_QT)
    set(env "QT_QPA_PLATFORM=offscreen")
  endif()
  gtest_discover_tests(${T_NAME}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${env}")
endfunction()

# vq_add_e2e_test(NAME SOURCES ... [ENV VAR=VALUE ...] [LOCK resource ...] [LIBS ...] [PROGRAM target])
# An end-to-end test: a GoogleTest program that drives the real VorlinQuilloInstaller.exe (or
# another PROGRAM) from outside, in its own copy of the template prefix. LOCK names resources that
# tests must not share at the same time (the demo download port). Each test gets a display of its
# own (DISPLAY is emptied, so run.sh starts an Xvfb): clicks move the pointer, screenshots read the
# screen, and neither may meet another test's windows.
include_guard(GLOBAL)

function(vq_add_e2e_test name)
  cmake_parse_arguments(T "" "PROGRAM" "SOURCES;ENV;LOCK;LIBS" ${ARGN})
  if(NOT T_PROGRAM)
    set(T_PROGRAM VorlinQuilloInstaller)
  endif()
  set(screenshots ${CMAKE_BINARY_DIR}/tests/e2e/screenshots)
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE vqdriver_main vqdriver GTest::gtest GTest::gmock ${T_LIBS})
  target_link_options(${name} PRIVATE ${VQ_STATIC_LINK})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  add_dependencies(${name} ${T_PROGRAM} url-recorder)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    FIXTURES_REQUIRED wine_prefix
    ENVIRONMENT "DISPLAY=;VQ_TEMPLATE=${VQ_TEMPLATE};VQ_PROGRAM_DEFAULT=$<TARGET_FILE:${T_PROGRAM}>;VQ_SCREENSHOT_DIR_DEFAULT=${screenshots};${T_ENV}"
    LABELS e2e
    TIMEOUT 900)
  if(T_LOCK)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${T_LOCK}")
  endif()
endfunction()

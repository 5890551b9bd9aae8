# The commands end to end on simulated units; Qt-free like the commands themselves.
set(cli_test_sources cli/commands_test.cpp)
# FIFOs, device nodes, size limits and signals as POSIX has them.
if(NOT WIN32)
  list(APPEND cli_test_sources cli/faults_test.cpp cli/journal_test.cpp)
endif()
kavlo_gtest(cli_tests ${cli_test_sources}
  LIBS kavlo_cli kavlo_sim_core)
target_include_directories(cli_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})

# The window's Apply/Save against `apply` on the wire: the window and the commands in one program.
if(TARGET kavlo_test_sim)
  kavlo_gtest(cli_window_tests
    cli/same_wire_test.cpp
    cli/same_refusals_test.cpp
    LIBS kavlo_test_sim kavlo_cli)
endif()

# The commands as processes, with real signals, pipes, a FIFO and a full disk.
if(TARGET kavlo-rx4-demo AND NOT WIN32)
  add_test(NAME cli_process_faults
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/cli/process_faults_test $<TARGET_FILE:kavlo-rx4-demo>)
  set_tests_properties(cli_process_faults PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endif()

# The commissioning report printed and drawn by a real browser (Chromium, headless).
if(TARGET kavlo-rx4-demo AND NOT WIN32)
  add_test(NAME cli_report_in_browser
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/cli/report_in_browser.sh $<TARGET_FILE:kavlo-rx4-demo>)
  set_tests_properties(cli_report_in_browser PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
endif()

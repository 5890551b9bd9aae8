# Fakes and helpers for the tests of the window and its handlers:
#   kavlo_gtest(my_test my_test.cpp LIBS kavlo_test_support)
# and include "support/form_harness.h" for a window with a fake controller.
if(NOT KAVLO_QT_TESTS)
  return()
endif()

add_library(kavlo_test_support STATIC
  support/fake_hid.cpp
  support/qt_application.cpp
)
target_include_directories(kavlo_test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/generated)
get_target_property(kavlo_window_forms kavlo_gui KAVLO_FORMS)
set(kavlo_window_controls ${CMAKE_CURRENT_BINARY_DIR}/generated/support/window_controls.h)
add_custom_command(OUTPUT ${kavlo_window_controls}
  COMMAND ${CMAKE_COMMAND} "-DFORMS=${kavlo_window_forms}" -DOUT=${kavlo_window_controls}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/support/window_controls.cmake
  DEPENDS ${kavlo_window_forms} ${CMAKE_CURRENT_SOURCE_DIR}/support/window_controls.cmake
  COMMENT "Listing the window's controls for the tests" VERBATIM)
target_sources(kavlo_test_support PRIVATE ${kavlo_window_controls})
target_link_libraries(kavlo_test_support PUBLIC kavlo_gui GTest::gtest PRIVATE kavlo_warnings)

# The program's start-up with messages on standard output; the start-up tests run it as a process.
add_executable(startup_probe support/startup_probe.cpp)
target_link_libraries(startup_probe PRIVATE kavlo_gui kavlo_warnings)

# A window on simulated units: include "support/sim_harness.h" and link kavlo_test_sim.
add_library(kavlo_test_sim INTERFACE)
target_link_libraries(kavlo_test_sim INTERFACE kavlo_test_support kavlo_sim_core)

# The window, its own widgets, the single-instance guard, the stored language and start-up.
if(NOT KAVLO_GUI)
  return()
endif()

find_package(Qt6 REQUIRED COMPONENTS Test)

kavlo_gtest(window_tests
  window/main_window_test.cpp
  window/ipv4_address_edit_test.cpp
  window/instance_guard_test.cpp
  LIBS kavlo_test_support Qt6::Test
)

kavlo_gtest(startup_tests
  window/startup_test.cpp
  LIBS kavlo_test_support
)
target_compile_definitions(startup_tests PRIVATE KAVLO_STARTUP_PROBE="$<TARGET_FILE:startup_probe>")
add_dependencies(startup_tests startup_probe)

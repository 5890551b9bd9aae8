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

# Keyboard and screen readers.
kavlo_gtest(window_access_tests
  window/keyboard_access_test.cpp
  window/accessibility_test.cpp
  LIBS kavlo_test_support Qt6::Test
)

# The focus mark at the display scales the window is drawn for.
foreach(scale 1.25 1.5 1.75 2)
  add_test(NAME Keyboard.TheFocusMarkRingsEveryKindOfControlAtScale${scale}
           COMMAND window_access_tests --gtest_filter=Keyboard.TheFocusMarkRingsEveryKindOfControl)
  set_tests_properties(Keyboard.TheFocusMarkRingsEveryKindOfControlAtScale${scale}
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_SCALE_FACTOR=${scale}")
endforeach()

# The names as a screen reader gets them, over AT-SPI from the demo window; skipped (not passed)
# where the accessibility bus, the virtual screen or pyatspi is missing.
if(TARGET kavlo-rx4-demo)
  add_test(NAME ScreenReader.AtspiReadsANameForEveryControl
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/window/atspi_names.sh $<TARGET_FILE:kavlo-rx4-demo>)
  set_tests_properties(ScreenReader.AtspiReadsANameForEveryControl PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
endif()

kavlo_gtest(startup_tests
  window/startup_test.cpp
  LIBS kavlo_test_support
)
target_compile_definitions(startup_tests PRIVATE KAVLO_STARTUP_PROBE="$<TARGET_FILE:startup_probe>")
add_dependencies(startup_tests startup_probe)

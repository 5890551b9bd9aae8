# The window, its own widgets, the stored language and start-up; the system's HID controller over
# a fake backend, on Qt's loop and on the commands' own.
if(TARGET kavlo_gui)
  kavlo_gtest(hid_controller_tests gui/device/system_hid_controller_test.cpp LIBS kavlo_gui kavlo_cli)
endif()

if(NOT KAVLO_QT_TESTS)
  return()
endif()

find_package(Qt6 REQUIRED COMPONENTS Test)

kavlo_gtest(window_tests
  gui/ui/main_window/main_window_test.cpp
  gui/ui/ipv4_address_edit_test.cpp
  gui/app/qsettings_language_store_test.cpp
  gui/ui/setting_controls_test.cpp
  LIBS kavlo_test_support Qt6::Test
)

# Keyboard and screen readers.
kavlo_gtest(window_access_tests
  gui/ui/keyboard_access_test.cpp
  gui/ui/accessibility_test.cpp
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
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/gui/ui/screen_reader/private_session.sh atspi_names.py
                   -- $<TARGET_FILE:kavlo-rx4-demo>)
  set_tests_properties(ScreenReader.AtspiReadsANameForEveryControl PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
  # Orca itself, under a window manager: every Tab stop of every page in both roles, both
  # connection types and both models spoken with its name and role, and a message box read whole.
  add_test(NAME ScreenReader.OrcaSpeaksEveryStopOfTheKeyboard
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/gui/ui/screen_reader/private_session.sh orca_speech.py
                   openbox orca xdotool -- $<TARGET_FILE:kavlo-rx4-demo>)
  set_tests_properties(ScreenReader.OrcaSpeaksEveryStopOfTheKeyboard PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900)
endif()

kavlo_gtest(startup_tests
  gui/app/startup_test.cpp
  LIBS kavlo_test_support
)
target_compile_definitions(startup_tests PRIVATE KAVLO_STARTUP_PROBE="$<TARGET_FILE:startup_probe>")
add_dependencies(startup_tests startup_probe)

# The window drawn at each display scale a desktop may ask for; a process draws at one scale only,
# so each scale runs the tests in a process of its own.
add_executable(window_scale_tests gui/ui/main_window/scaling_test.cpp)
target_link_libraries(window_scale_tests PRIVATE kavlo_core kavlo_platform kavlo_test_support GTest::gtest_main kavlo_warnings)
foreach(scale 100:1 125:1.25 150:1.5 175:1.75 200:2)
  string(REPLACE ":" ";" scale ${scale})
  list(GET scale 0 percent)
  list(GET scale 1 factor)
  gtest_discover_tests(window_scale_tests TEST_SUFFIX ".at${percent}" DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_SCALE_FACTOR=${factor}")
endforeach()

# The window on simulated units: discovery, the read chain, the Wi-Fi layouts and a unit that
# stalls; the operations;
# a whole session.
if(TARGET kavlo_test_sim)
  kavlo_gtest(window_device_tests
    gui/ui/main_window/device_discovery_test.cpp
    gui/ui/main_window/read_chain_test.cpp
    gui/ui/main_window/wifi_layout_test.cpp
    gui/ui/main_window/stalled_unit_test.cpp
    LIBS kavlo_test_sim Qt6::Test)
  kavlo_gtest(window_ops_tests
    gui/ui/main_window/apply_test.cpp
    gui/ui/main_window/status_test.cpp
    gui/ui/main_window/search_test.cpp
    gui/ui/main_window/journal_test.cpp
    LIBS kavlo_test_sim)
  kavlo_gtest(window_sim_tests
    gui/ui/main_window/sim_smoke_test.cpp
    LIBS kavlo_test_sim)
endif()

# The message boxes, opened for real; the window's font face.
if(TARGET kavlo_test_support)
  kavlo_gtest(gui_tests
    gui/ui/notifier_test.cpp
    gui/ui/font_names_test.cpp
    LIBS kavlo_test_support Qt6::Test)
  target_compile_definitions(gui_tests PRIVATE KAVLO_WINDOW_FACE_FILE="${KAVLO_WINDOW_FACE}")
endif()

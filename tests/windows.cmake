# The runner that starts the Windows programs of the build and its tests under Wine.
add_test(NAME windows_wine_run COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/platform/windows/wine_run_test
                                       ${PROJECT_SOURCE_DIR}/cmake/wine-run)

# The window's sources as the Windows build compiles them, and all they include from src/, hold
# nothing only Linux has. Checked where the suite runs, as Qt for Windows is not at hand here.
get_property(window_sources GLOBAL PROPERTY KAVLO_WINDOWS_WINDOW_SOURCES)
if(window_sources)
  string(REPLACE ";" "|" window_sources "${window_sources}")
  add_test(NAME windows_window_sources
           COMMAND ${CMAKE_COMMAND} -DSOURCE_ROOT=${PROJECT_SOURCE_DIR}/src "-DSOURCES=${window_sources}"
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/windows_window_sources.cmake)
endif()

# The same sources compiled for Windows by mingw-w64 against this machine's Qt 6 headers, for
# syntax and warnings (no linking): skipped where mingw-w64 is missing (scripts/deps installs it).
if(window_sources AND NOT WIN32)
  find_program(KAVLO_MINGW_CXX x86_64-w64-mingw32-g++-posix)
  if(KAVLO_MINGW_CXX)
    # The JSON library's headers apart, so that the build machine's C library stays out of reach.
    find_package(nlohmann_json 3 REQUIRED)
    find_package(Qt6 REQUIRED COMPONENTS Widgets)
    get_target_property(json_include nlohmann_json::nlohmann_json INTERFACE_INCLUDE_DIRECTORIES)
    file(COPY ${json_include}/nlohmann DESTINATION ${CMAKE_CURRENT_BINARY_DIR}/json-include)
    set(qt_includes "")
    foreach(module Core Gui Widgets)
      string(APPEND qt_includes "$<JOIN:$<TARGET_PROPERTY:Qt6::${module},INTERFACE_INCLUDE_DIRECTORIES>,|>|")
    endforeach()
    add_test(NAME windows_window_compiles
             COMMAND ${CMAKE_COMMAND} -DCOMPILER=${KAVLO_MINGW_CXX} "-DSOURCES=${window_sources}"
                     "-DINCLUDES=${PROJECT_SOURCE_DIR}/src|${PROJECT_BINARY_DIR}/src|${PROJECT_BINARY_DIR}/src/generated"
                     "-DSYSTEM_INCLUDES=${qt_includes}${CMAKE_CURRENT_BINARY_DIR}/json-include"
                     "-DFLAGS=$<JOIN:$<TARGET_PROPERTY:kavlo_warnings,INTERFACE_COMPILE_OPTIONS>,|>"
                     -P ${CMAKE_CURRENT_SOURCE_DIR}/windows_window_compile.cmake)
    set_tests_properties(windows_window_compiles PROPERTIES TIMEOUT 900)
  else()
    add_test(NAME windows_window_compiles COMMAND sh -c "echo 'no mingw-w64 (scripts/deps installs it)'; exit 77")
    set_tests_properties(windows_window_compiles PROPERTIES SKIP_RETURN_CODE 77)
  endif()
endif()

# The Windows platform layer with real processes under Wine. The tests use the program's own
# mutex names and registry key, so they run one at a time.
if(NOT WIN32)
  return()
endif()

# The probe carries the program's version resource; the test program has none.
add_executable(windows_probe platform/windows/windows_probe.cpp)
target_link_libraries(windows_probe PRIVATE kavlo_core kavlo_platform kavlo_warnings)
kavlo_version_resource(windows_probe "Probe of the Windows platform layer")

add_executable(windows_platform_tests platform/windows/windows_platform_test.cpp)
target_link_libraries(windows_platform_tests PRIVATE kavlo_core kavlo_platform kavlo_cli GTest::gtest_main
                                                     kavlo_warnings)
target_compile_definitions(windows_platform_tests PRIVATE KAVLO_WINDOWS_PROBE="$<TARGET_FILE_NAME:windows_probe>")
add_dependencies(windows_platform_tests windows_probe)
gtest_discover_tests(windows_platform_tests DISCOVERY_TIMEOUT 120 PROPERTIES RUN_SERIAL TRUE
                     WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})

add_test(NAME windows_version_resource COMMAND windows_probe version 1.0.0)
add_test(NAME windows_version_copyright COMMAND windows_probe copyright)
set_tests_properties(windows_version_copyright PROPERTIES PASS_REGULAR_EXPRESSION "^Copyright 2026 KAVLO\\. All rights reserved\\.\n$")

# No message the program shows on Windows names a Linux path, file or step.
add_test(NAME windows_messages COMMAND windows_probe messages)
set_tests_properties(windows_messages PROPERTIES PASS_REGULAR_EXPRESSION "\n[0-9]+ messages\n"
                     FAIL_REGULAR_EXPRESSION "~/|\\.local|/dev/|/run/|udev|hidraw|README|sudo")

# The user's language as Wine takes it from LANG, for a few locales.
foreach(pair de_DE.UTF-8:de nb_NO.UTF-8:nb fi_FI.UTF-8:fi ru_RU.UTF-8:ru zh_CN.UTF-8:zh)
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 lang)
  list(GET pair 1 code)
  add_test(NAME windows_locale_${code} COMMAND windows_probe locale ${code})
  set_tests_properties(windows_locale_${code} PROPERTIES ENVIRONMENT "LANG=${lang};LC_ALL=${lang}")
endforeach()

# The commands as a program against simulated units: list, show --json, and a backup applied.
set(kavlo_demo_marks --mark-root windows-demo-marks)
add_test(NAME windows_demo_list COMMAND kavlo-rx4-demo ${kavlo_demo_marks} list)
set_tests_properties(windows_demo_list PROPERTIES PASS_REGULAR_EXPRESSION "1\\. KAVLO RX 4\tCalyx\t.*2\\. KAVLO RX 4\tCalyx DUO\t")
add_test(NAME windows_demo_show_json COMMAND kavlo-rx4-demo ${kavlo_demo_marks} show --unit 2 --json)
set_tests_properties(windows_demo_show_json PROPERTIES PASS_REGULAR_EXPRESSION "\"model\": \"Calyx DUO\"")
add_test(NAME windows_demo_backup COMMAND kavlo-rx4-demo ${kavlo_demo_marks} backup windows-demo-unit.json --unit 2 --force)
add_test(NAME windows_demo_apply COMMAND kavlo-rx4-demo ${kavlo_demo_marks} apply windows-demo-unit.json --unit 2 --set humidity_threshold=55)
set_tests_properties(windows_demo_backup PROPERTIES FIXTURES_SETUP windows_demo_file)
set_tests_properties(windows_demo_apply PROPERTIES FIXTURES_REQUIRED windows_demo_file
                     PASS_REGULAR_EXPRESSION "Applied to unit 2 \\(S/N DUO-")
# One at a time: each takes the same mark, and a second command ends while one holds it.
set_tests_properties(windows_demo_list windows_demo_show_json windows_demo_backup windows_demo_apply
                     PROPERTIES WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} RESOURCE_LOCK windows_demo_marks)

# The program itself, on the system's HID devices through hidapi: it starts, and finds no unit
# where Wine has no HID device.
if(TARGET kavlo-rx4-commands)
  # The ZIP's program has the commands alone; the window's program and the console program beside
  # it say that it opens the window, and offer no option that does nothing on Windows.
  add_test(NAME windows_commands_help COMMAND kavlo-rx4-commands --help)
  set_tests_properties(windows_commands_help PROPERTIES PASS_REGULAR_EXPRESSION "this build\nhas no window")
  add_test(NAME windows_program_help COMMAND kavlo-rx4 --help)
  add_test(NAME windows_console_help COMMAND kavlo-rx4-console --help)
  set_tests_properties(windows_program_help windows_console_help PROPERTIES
                       PASS_REGULAR_EXPRESSION "opens the program's window" FAIL_REGULAR_EXPRESSION "-display|-geometry")
else()
  add_test(NAME windows_program_help COMMAND kavlo-rx4 --help)
  set_tests_properties(windows_program_help PROPERTIES PASS_REGULAR_EXPRESSION "this build\nhas no window")
endif()
add_test(NAME windows_program_version COMMAND kavlo-rx4 --version)
set_tests_properties(windows_program_version PROPERTIES PASS_REGULAR_EXPRESSION "^kavlo-rx4 1\\.0\\.0\\.1\n$")
add_test(NAME windows_program_list COMMAND kavlo-rx4 list)
set_tests_properties(windows_program_list PROPERTIES PASS_REGULAR_EXPRESSION "No devices"
                     ENVIRONMENT "LANG=en_US.UTF-8;LC_ALL=en_US.UTF-8" RESOURCE_LOCK windows_program_mark)

# Text in a real Wine console on a pseudo-terminal, in English, Russian and Chinese locales, with
# Cyrillic and Chinese names and file names: what the console shows and what reaches the unit.
find_package(Python3 COMPONENTS Interpreter)
find_program(KAVLO_LOCALEDEF localedef)
if(Python3_FOUND AND KAVLO_LOCALEDEF AND KAVLO_WINE)
  # With the window, the console program kavlo-rx4.com is the one a prompt runs the commands with.
  if(TARGET kavlo-rx4-console)
    set(kavlo_prompt_program kavlo-rx4-console)
  else()
    set(kavlo_prompt_program kavlo-rx4)
  endif()
  add_test(NAME windows_console_text
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/platform/windows/windows_console_test.py ${KAVLO_WINE}
                   ${CMAKE_BINARY_DIR}/wineprefix ${CMAKE_BINARY_DIR}/locales $<TARGET_FILE:kavlo-rx4-demo>
                   $<TARGET_FILE:${kavlo_prompt_program}>)
  set_tests_properties(windows_console_text PROPERTIES TIMEOUT 600 RESOURCE_LOCK windows_program_mark)
endif()

# The window under Wine, on the virtual screen scripts/windows runs the tests on (skipped without
# one): the scripted session, every tab and the language beside the build machine's own demo; the
# captions with Wine's fonts; a second copy and WM_CLOSE. One at a time: they share the screen,
# the registry and the program's marks.
if(NOT KAVLO_GUI OR NOT Python3_FOUND)
  return()
endif()
set(KAVLO_LINUX_DEMO "" CACHE FILEPATH "The build machine's kavlo-rx4-demo, the window the Windows one is compared with")
set(window_test ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/platform/windows/windows_window_test.py)
set(window_environment "WINE=${KAVLO_WINE};WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix")
set(window_tests windows_window_instance windows_window_captions)
add_test(NAME windows_window_instance COMMAND ${window_test} instance $<TARGET_FILE:kavlo-rx4> $<TARGET_FILE:windows_probe>)
# Every caption fits its control in all ten languages, in the font Wine draws the window with.
add_executable(kavlo-rx4-caption-check ${PROJECT_SOURCE_DIR}/packaging/caption_check.cpp)
target_link_libraries(kavlo-rx4-caption-check PRIVATE kavlo_gui kavlo_warnings)
add_test(NAME windows_window_captions COMMAND ${window_test} captions $<TARGET_FILE:kavlo-rx4-caption-check>)
if(EXISTS "${KAVLO_LINUX_DEMO}")
  add_test(NAME windows_window_session COMMAND ${window_test} session $<TARGET_FILE:kavlo-rx4-demo> ${KAVLO_LINUX_DEMO})
  add_test(NAME windows_window_layout
           COMMAND ${window_test} layout $<TARGET_FILE:kavlo-rx4-demo> ${KAVLO_LINUX_DEMO} ${CMAKE_BINARY_DIR}/window-pictures)
  add_test(NAME windows_window_language COMMAND ${window_test} language $<TARGET_FILE:kavlo-rx4-demo> ${KAVLO_LINUX_DEMO})
  list(APPEND window_tests windows_window_session windows_window_layout windows_window_language)
endif()
# The setup program installed silently, the installed program run, and uninstalled again; an
# update and an uninstall beside a running copy, one that closes and one that stays.
if(TARGET kavlo_setup)
  set(setup_file $<TARGET_PROPERTY:kavlo_setup,KAVLO_FILE>)
  add_test(NAME windows_setup COMMAND ${window_test} setup ${setup_file})
  add_test(NAME windows_setup_update COMMAND ${window_test} update ${setup_file} $<TARGET_FILE:windows_probe>)
  add_test(NAME windows_setup_uninstall COMMAND ${window_test} uninstall ${setup_file} $<TARGET_FILE:windows_probe>)
  list(APPEND window_tests windows_setup windows_setup_update windows_setup_uninstall)
endif()
set_tests_properties(${window_tests} PROPERTIES ENVIRONMENT "${window_environment}" SKIP_RETURN_CODE 77 TIMEOUT 900
                     RESOURCE_LOCK windows_program_mark WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})

# The installed program's command line, run as a real process without a display. A build without
# the window has its own checks (windows.cmake).
if(NOT TARGET kavlo-rx4 OR NOT KAVLO_QT_TESTS)
  return()
endif()

add_test(NAME app_command_line_without_display
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/app/command_line_without_display $<TARGET_FILE:kavlo-rx4>)

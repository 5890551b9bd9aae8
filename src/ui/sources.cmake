# The window, its handlers and its own widgets (included from src/CMakeLists.txt).

# The form is compiled by an explicit rule rather than AUTOUIC: with AUTOUIC an edit of the .ui
# reached the objects only on the second build.
set_target_properties(kavlo_gui PROPERTIES AUTOUIC OFF)
qt6_wrap_ui(kavlo_form_headers ui/main_window.ui)
# A header AUTOUIC made in an older build folder would be found first and never change again.
file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/kavlo_gui_autogen/include/ui_main_window.h)

target_sources(kavlo_gui PRIVATE
  ${kavlo_form_headers}
  ui/main_window.h
  ui/main_window.cpp
  ui/main_window_layout.cpp
  ui/main_window_device.cpp
  ui/main_window_operations.cpp
  ui/form_services.h
  ui/ipv4_address_edit.h
  ui/ipv4_address_edit.cpp
  ui/window_style.h
  ui/window_style.cpp
  ui/ui.qrc
)
# Tests and other handler files reach the controls through the generated ui_main_window.h.
target_include_directories(kavlo_gui PUBLIC ${CMAKE_CURRENT_BINARY_DIR})

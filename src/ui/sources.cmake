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
)

# The icons are drawn at build time into a table of pixels: the program then shows them without
# loading SVG support or any image decoder when it starts.
add_executable(kavlo_icon_render ui/icon_render.cpp)
target_link_libraries(kavlo_icon_render PRIVATE Qt6::Svg Qt6::Gui kavlo_warnings)
set(kavlo_icon_source ${CMAKE_CURRENT_BINARY_DIR}/generated/ui/icon_pixels.cpp)
add_custom_command(OUTPUT ${kavlo_icon_source}
  COMMAND kavlo_icon_render ${kavlo_icon_source}
          kavlo=${PROJECT_SOURCE_DIR}/packaging/icons/com.kavlo.rx4.svg:16,24,32,48,64
          reveal=${CMAKE_CURRENT_SOURCE_DIR}/ui/icons/reveal.svg:16,32
  DEPENDS kavlo_icon_render ${PROJECT_SOURCE_DIR}/packaging/icons/com.kavlo.rx4.svg ui/icons/reveal.svg
  COMMENT "Drawing the icons" VERBATIM)
target_sources(kavlo_gui PRIVATE ui/icon_pixels.h ${kavlo_icon_source})
# Tests and other handler files reach the controls through the generated ui_main_window.h.
target_include_directories(kavlo_gui PUBLIC ${CMAKE_CURRENT_BINARY_DIR})

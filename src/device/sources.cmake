# Qt adapters of the device link.
target_sources(kavlo_gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/null_controller.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hidapi_controller.cpp
  ${CMAKE_CURRENT_LIST_DIR}/udev_watch.cpp
)

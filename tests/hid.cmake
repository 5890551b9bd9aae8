# The HID layer: descriptor parser and reader thread (core), controller over a fake backend (Qt).
kavlo_gtest(hid_core_tests
  core/device/report_descriptor_test.cpp
  core/device/device_reader_test.cpp
)
if(NOT WIN32)
  target_sources(hid_core_tests PRIVATE platform/linux/node_reader_test.cpp platform/linux/hidraw_node_test.cpp)
endif()
# The backend's names from the library, on either system.
kavlo_gtest(hidapi_backend_tests platform/hidapi/hidapi_backend_test.cpp LIBS kavlo_hidapi)
if(TARGET kavlo_gui)
  kavlo_gtest(hid_controller_tests gui/device/hidapi_controller_test.cpp LIBS kavlo_gui)
endif()

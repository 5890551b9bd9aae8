if(TARGET kavlo_test_sim)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  kavlo_gtest(window_device_tests
    gui/ui/main_window/device_discovery_test.cpp
    gui/ui/main_window/read_chain_test.cpp
    gui/ui/main_window/wifi_layout_test.cpp
    gui/ui/main_window/stalled_unit_test.cpp
    LIBS kavlo_test_sim Qt6::Test)
endif()

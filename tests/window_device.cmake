if(TARGET kavlo_test_sim)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  kavlo_gtest(window_device_tests
    window/device_discovery_test.cpp
    window/read_chain_test.cpp
    window/wifi_layout_test.cpp
    LIBS kavlo_test_sim Qt6::Test)
endif()

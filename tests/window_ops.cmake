if(TARGET kavlo_test_sim)
  kavlo_gtest(window_ops_tests
    gui/ui/main_window/apply_test.cpp
    gui/ui/main_window/status_test.cpp
    gui/ui/main_window/search_test.cpp
    LIBS kavlo_test_sim)
endif()

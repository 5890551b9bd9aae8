if(TARGET kavlo_test_sim)
  kavlo_gtest(window_ops_tests
    window/apply_test.cpp
    window/status_test.cpp
    window/search_test.cpp
    LIBS kavlo_test_sim)
endif()

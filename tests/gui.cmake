if(TARGET kavlo_test_sim)
  kavlo_gtest(window_sim_tests
    window/sim_smoke_test.cpp
    LIBS kavlo_test_sim)
endif()

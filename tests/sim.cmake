if(TARGET kavlo_sim)
  kavlo_gtest(sim_tests
    sim/sim_unit_test.cpp
    sim/sim_controller_test.cpp
    sim/qt_test_main.cpp
    LIBS kavlo_sim)
endif()

if(TARGET kavlo_test_sim)
  kavlo_gtest(window_sim_tests
    gui/ui/main_window/sim_smoke_test.cpp
    LIBS kavlo_test_sim)
endif()

# The message boxes, opened for real.
if(TARGET kavlo_test_support)
  kavlo_gtest(gui_tests
    gui/ui/notifier_test.cpp
    LIBS kavlo_test_support)
endif()

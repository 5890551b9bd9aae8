if(TARGET kavlo_test_sim)
  kavlo_gtest(window_sim_tests
    gui/ui/main_window/sim_smoke_test.cpp
    LIBS kavlo_test_sim)
endif()

# The message boxes, opened for real; the window's font face.
if(TARGET kavlo_test_support)
  kavlo_gtest(gui_tests
    gui/ui/notifier_test.cpp
    gui/ui/font_names_test.cpp
    LIBS kavlo_test_support Qt6::Test)
  target_compile_definitions(gui_tests PRIVATE KAVLO_WINDOW_FACE_FILE="${KAVLO_WINDOW_FACE}")
endif()

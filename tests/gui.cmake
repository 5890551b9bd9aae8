if(TARGET kavlo_test_sim)
  kavlo_gtest(window_sim_tests
    window/sim_smoke_test.cpp
    LIBS kavlo_test_sim)
endif()

# The message boxes, opened for real.
if(TARGET kavlo_test_support)
  kavlo_gtest(gui_tests
    gui/message_box_test.cpp
    gui/font_names_test.cpp
    LIBS kavlo_test_support)
  target_compile_definitions(gui_tests PRIVATE KAVLO_WINDOW_FACE_FILE="${KAVLO_WINDOW_FACE}")
endif()

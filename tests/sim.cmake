kavlo_gtest(sim_tests
  sim/sim_unit_test.cpp
  sim/sim_bus_test.cpp
  sim/plug_script_test.cpp
  LIBS kavlo_sim_core)

# The installer's day on the demo's commands, through one port.
if(TARGET kavlo-rx4-demo AND NOT WIN32)
  add_test(NAME sim_installer_day COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/sim/installer_day.sh $<TARGET_FILE:kavlo-rx4-demo>)
  # Two demo programs on the same unit: the lock of its node.
  add_test(NAME sim_demo_lock COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/sim/demo_lock.sh $<TARGET_FILE:kavlo-rx4-demo>)
endif()

# Hostile input and faults: plug storms, floods, quiet units, start-up races and bad settings.
if(NOT TARGET kavlo_test_sim)
  return()
endif()

kavlo_gtest(reliability_tests
  reliability/plug_storm_test.cpp
  reliability/flood_test.cpp
  reliability/quiet_unit_test.cpp
  reliability/threaded_storm_test.cpp
  LIBS kavlo_test_sim
)

kavlo_gtest(startup_race_tests
  reliability/startup_races_test.cpp
  LIBS kavlo_test_support
)
target_compile_definitions(startup_race_tests PRIVATE KAVLO_STARTUP_PROBE="$<TARGET_FILE:startup_probe>")
add_dependencies(startup_race_tests startup_probe)

kavlo_gtest(termination_tests
  reliability/termination_test.cpp
  LIBS kavlo_test_support
)
target_compile_definitions(termination_tests PRIVATE KAVLO_DEMO="$<TARGET_FILE:kavlo-rx4-demo>")
add_dependencies(termination_tests kavlo-rx4-demo)

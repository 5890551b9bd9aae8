# The commands end to end on simulated units; Qt-free like the commands themselves.
kavlo_gtest(cli_tests
  cli/commands_test.cpp
  LIBS kavlo_cli kavlo_sim_core)

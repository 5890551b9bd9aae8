# The unit's udev rule: what it grants, and that udev reads it.
set(kavlo_udev_rule ${PROJECT_SOURCE_DIR}/packaging/70-kavlo-rx4.rules)
add_test(NAME packaging_udev_rule COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/packaging/udev_rule_test ${kavlo_udev_rule})
add_test(NAME packaging_udev_rule_parses
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/packaging/udev_rule_parses ${kavlo_udev_rule})
set_tests_properties(packaging_udev_rule_parses PROPERTIES SKIP_RETURN_CODE 77)

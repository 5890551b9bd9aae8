# The unit's udev rule: what it grants, and that udev reads it; the package's maintainer scripts.
set(kavlo_udev_rule ${PROJECT_SOURCE_DIR}/packaging/70-kavlo-rx4.rules)
add_test(NAME packaging_udev_rule COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/packaging/udev_rule_test ${kavlo_udev_rule})
add_test(NAME packaging_udev_rule_parses
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/packaging/udev_rule_parses ${kavlo_udev_rule})
add_test(NAME packaging_maintainer_scripts
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/packaging/maintainer_scripts_test ${PROJECT_SOURCE_DIR}/packaging/debian)
set_tests_properties(packaging_udev_rule_parses packaging_maintainer_scripts PROPERTIES SKIP_RETURN_CODE 77)

# The check the fresh-install test runs, here on the build machine's fonts.
if(KAVLO_GUI)
  add_test(NAME packaging_caption_check COMMAND kavlo-rx4-caption-check)
  set_tests_properties(packaging_caption_check PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endif()

# The shell completion and the manual page as they are installed, made from the command table.
if(KAVLO_GUI)
  add_test(NAME packaging_completion
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/packaging/completion_test
                   ${CMAKE_BINARY_DIR}/packaging/kavlo-rx4.bash-completion)
  add_test(NAME packaging_manual
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/packaging/manual_test ${CMAKE_BINARY_DIR}/packaging/kavlo-rx4.1.gz)
endif()

# docs/command-line-json.md is the JSON's description as the program's tables give it.
if(KAVLO_GUI)
  add_test(NAME docs_json_in_step
           COMMAND sh -c "\"$1\" --schema | diff -u \"$2\" - || { echo \"renew it: $1 --schema > $2\" >&2; exit 1; }"
                   docs_json_in_step $<TARGET_FILE:kavlo-rx4-docs> ${PROJECT_SOURCE_DIR}/docs/command-line-json.md)
endif()

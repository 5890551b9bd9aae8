# The protocol, the unit session, the settings and the texts: Qt-free, on every system.
kavlo_gtest(core_tests
  core/app/command_line_test.cpp
  core/app/program_text_test.cpp
  core/device/device_reader_test.cpp
  core/device/frames_test.cpp
  core/device/incoming_report_test.cpp
  core/device/param_codes_test.cpp
  core/device/report_descriptor_test.cpp
  core/device/unit_text_test.cpp
  core/i18n/language_test.cpp
  core/i18n/mnemonics_test.cpp
  core/i18n/text_table_test.cpp
  core/session/unit_session_test.cpp
  core/settings/form_mapping_test.cpp
  core/settings/operations_test.cpp
  core/settings/setting_table_test.cpp
)

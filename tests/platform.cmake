# The system code without Qt: the backend's names from the library on either system, and on
# Linux the hidraw node reader and the single-instance marks. The Windows layer runs under Wine
# (windows.cmake).
set(platform_test_sources platform/hidapi/hidapi_backend_test.cpp)
if(NOT WIN32)
  list(APPEND platform_test_sources platform/linux/node_reader_test.cpp platform/linux/hidraw_node_test.cpp
       platform/linux/instance_guard_posix_test.cpp platform/linux/journal_file_test.cpp)
endif()
kavlo_gtest(platform_tests ${platform_test_sources} LIBS kavlo_hidapi)

kavlo_gtest(i18n_tests core/i18n/text_table_test.cpp)

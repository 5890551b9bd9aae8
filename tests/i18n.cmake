kavlo_gtest(i18n_tests i18n/text_table_test.cpp)

# The QTF reader: syntax, styles, tables, objects, the compiled-in topics and bad input.
file(GLOB QTF_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/Qtf*Test.cpp)
vellumora_test(richtext_qtf_tests ${QTF_TEST_SOURCES})
target_link_libraries(richtext_qtf_tests PRIVATE vellumora_richtext vellumora_document
                      vellumora_topics ZLIB::ZLIB)

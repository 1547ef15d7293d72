# Paragraph layout, painting and positions.
vellumora_test(richtext_layout_test
    ${CMAKE_CURRENT_LIST_DIR}/LayoutTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LayoutPositionTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LayoutPaintTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LayoutRealFontTest.cpp)
target_link_libraries(richtext_layout_test PRIVATE vellumora_richtext)

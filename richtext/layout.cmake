# Paragraph layout, painting and positions.
list(APPEND RICHTEXT_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/RichLayout.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RichParaPaint.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RichParaPaintMarks.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RichParaPosition.cpp)

# The page flow: part lists over pages, table layout and table painting.
list(APPEND RICHTEXT_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/RichTxtFlow.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RichTableFlow.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RichTablePaint.cpp)

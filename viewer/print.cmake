# Printing: the print job, the printer surface and the page loop.
list(APPEND VIEWER_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/PrintDraw.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PrintJob.cpp)

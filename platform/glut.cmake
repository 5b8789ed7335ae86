# The renderer's cursor switch, which works through the current GLUT window.
find_package(GLUT REQUIRED)
add_library(nv_glut STATIC ${CMAKE_CURRENT_LIST_DIR}/cursor.cpp)
target_include_directories(nv_glut PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(nv_glut PUBLIC GLUT::GLUT)

# The renderer's stand-ins: the frame clock (no GLUT needed) and the cursor
# switch, which works through the current GLUT window.
add_library(nv_frame_clock STATIC ${CMAKE_CURRENT_LIST_DIR}/frame_clock.cpp)
target_include_directories(nv_frame_clock PUBLIC ${CMAKE_SOURCE_DIR})

find_package(GLUT REQUIRED)
add_library(nv_glut STATIC ${CMAKE_CURRENT_LIST_DIR}/cursor.cpp)
target_include_directories(nv_glut PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(nv_glut PUBLIC GLUT::GLUT)

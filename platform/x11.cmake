# Window lookup and pointer hiding over Xlib.
find_package(X11 REQUIRED)
add_library(nv_x11 STATIC
  ${CMAKE_CURRENT_LIST_DIR}/window_find.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pointer.cpp
)
target_include_directories(nv_x11 PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(nv_x11 PUBLIC X11::X11 X11::Xfixes)

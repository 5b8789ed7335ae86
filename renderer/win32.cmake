# The renderer on Windows: the same scene files, its own Win32 + WGL window
# in place of GLUT, and no X pieces (host window, RandR monitors, GLX).
add_library(nv_renderer_core STATIC ${nv_renderer_core_sources} pacing_clock_win32.cpp)
target_include_directories(nv_renderer_core PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(nv_renderer_core PUBLIC nv_platform)

add_library(nv_renderer_gl STATIC ${nv_renderer_gl_sources})
target_link_libraries(nv_renderer_gl PUBLIC nv_renderer_core nv_platform nv_frame_clock nv_cursor
                      opengl32 glu32)

# A console program, as on Linux: the launcher starts it without a console
# window.
add_executable(Nivorelle.dll main_win32.cpp win32_window.cpp)
target_link_libraries(Nivorelle.dll PRIVATE nv_renderer_gl nv_frame_clock gdi32 user32)
set_target_properties(Nivorelle.dll PROPERTIES
  OUTPUT_NAME "Nivorelle.dll"
  SUFFIX ""
  RUNTIME_OUTPUT_DIRECTORY ${NV_BIN_DIR})
nv_windows_resources(Nivorelle.dll "Nivorelle renderer")

# Media control (CD and sound files) and the wave player, over SDL2_mixer
# and libcdio. The command language and the disc logic are kept apart from
# the audio in nv_mci_logic so they test without a sound card.
find_package(PkgConfig REQUIRED)
pkg_check_modules(NV_SDL2_MIXER REQUIRED IMPORTED_TARGET SDL2_mixer sdl2)
pkg_check_modules(NV_CDIO REQUIRED IMPORTED_TARGET libcdio)

add_library(nv_mci_logic STATIC
  ${CMAKE_CURRENT_LIST_DIR}/mci_grammar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mci_cd.cpp
)
target_include_directories(nv_mci_logic PUBLIC ${CMAKE_SOURCE_DIR})

add_library(nv_sound STATIC
  ${CMAKE_CURRENT_LIST_DIR}/mci.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cd_image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sound_output.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wave_player.cpp
)
target_include_directories(nv_sound PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(nv_sound PUBLIC nv_mci_logic nv_platform
  PRIVATE PkgConfig::NV_SDL2_MIXER PkgConfig::NV_CDIO)

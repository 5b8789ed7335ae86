# Wayland protocol code made at build time by wayland-scanner from the XML
# that Debian ships: xdg-shell from wayland-protocols, the wlroots protocols
# (layer shell, virtual pointer) from librust-wayland-protocols-dev's cargo
# registry folder. Nothing of it is kept in the tree.
#
#   nv_wayland_protocol(TARGET XML) adds a static library TARGET holding the
#   protocol's glue code, with its client header on the include path (named
#   after the XML file, e.g. xdg-shell-client-protocol.h).
find_package(PkgConfig REQUIRED)
pkg_check_modules(NV_WAYLAND REQUIRED IMPORTED_TARGET
  wayland-client wayland-egl egl xkbcommon)
pkg_get_variable(NV_WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
pkg_get_variable(NV_WAYLAND_SCANNER wayland-scanner wayland_scanner)
if(NOT NV_WAYLAND_SCANNER)
  find_program(NV_WAYLAND_SCANNER wayland-scanner REQUIRED)
endif()
if(NOT NV_WAYLAND_PROTOCOLS_DIR)
  set(NV_WAYLAND_PROTOCOLS_DIR /usr/share/wayland-protocols)
endif()

set(NV_XDG_SHELL_XML ${NV_WAYLAND_PROTOCOLS_DIR}/stable/xdg-shell/xdg-shell.xml)
file(GLOB NV_WLR_PROTOCOLS_DIR LIST_DIRECTORIES true
  /usr/share/cargo/registry/wayland-protocols-*/wlr-protocols/unstable)
list(SORT NV_WLR_PROTOCOLS_DIR)
if(NV_WLR_PROTOCOLS_DIR)
  list(GET NV_WLR_PROTOCOLS_DIR -1 NV_WLR_PROTOCOLS_DIR)
endif()
if(NOT EXISTS "${NV_WLR_PROTOCOLS_DIR}/wlr-layer-shell-unstable-v1.xml")
  message(FATAL_ERROR "wlr-layer-shell-unstable-v1.xml not found: install librust-wayland-protocols-dev")
endif()
set(NV_LAYER_SHELL_XML ${NV_WLR_PROTOCOLS_DIR}/wlr-layer-shell-unstable-v1.xml)
set(NV_VIRTUAL_POINTER_XML ${NV_WLR_PROTOCOLS_DIR}/wlr-virtual-pointer-unstable-v1.xml)

function(nv_wayland_protocol target xml)
  get_filename_component(stem ${xml} NAME_WE)
  set(dir ${CMAKE_BINARY_DIR}/wayland-protocols)
  set(header ${dir}/${stem}-client-protocol.h)
  set(code ${dir}/${stem}-protocol.c)
  add_custom_command(OUTPUT ${header}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${NV_WAYLAND_SCANNER} client-header ${xml} ${header}
    DEPENDS ${xml} VERBATIM)
  add_custom_command(OUTPUT ${code}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${NV_WAYLAND_SCANNER} private-code ${xml} ${code}
    DEPENDS ${xml} VERBATIM)
  add_library(${target} STATIC ${code} ${header})
  target_include_directories(${target} PUBLIC ${dir})
  target_link_libraries(${target} PUBLIC PkgConfig::NV_WAYLAND)
endfunction()

if(NOT TARGET nv_wl_xdg_shell)
  nv_wayland_protocol(nv_wl_xdg_shell ${NV_XDG_SHELL_XML})
  # The layer shell's code names xdg_popup: it needs xdg-shell's.
  nv_wayland_protocol(nv_wl_layer_shell ${NV_LAYER_SHELL_XML})
  target_link_libraries(nv_wl_layer_shell PUBLIC nv_wl_xdg_shell)
  nv_wayland_protocol(nv_wl_virtual_pointer ${NV_VIRTUAL_POINTER_XML})
  # Buffers of an output's own pixels at a fractional scale.
  nv_wayland_protocol(nv_wl_viewporter ${NV_WAYLAND_PROTOCOLS_DIR}/stable/viewporter/viewporter.xml)
  nv_wayland_protocol(nv_wl_fractional_scale
    ${NV_WAYLAND_PROTOCOLS_DIR}/staging/fractional-scale/fractional-scale-v1.xml)
  # Where each output lies in the compositor's layout.
  nv_wayland_protocol(nv_wl_xdg_output
    ${NV_WAYLAND_PROTOCOLS_DIR}/unstable/xdg-output/xdg-output-unstable-v1.xml)
endif()

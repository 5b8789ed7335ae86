# The Wayland source's protocols: ext-idle-notify from wayland-protocols,
# KDE's older idle protocol (which sway 1.7 offers) from
# plasma-wayland-protocols.
include(${CMAKE_SOURCE_DIR}/cmake/wayland_protocols.cmake)
find_package(PlasmaWaylandProtocols REQUIRED)
if(NOT TARGET nv_wl_ext_idle_notify)
  nv_wayland_protocol(nv_wl_ext_idle_notify
    ${NV_WAYLAND_PROTOCOLS_DIR}/staging/ext-idle-notify/ext-idle-notify-v1.xml)
  nv_wayland_protocol(nv_wl_kde_idle ${PLASMA_WAYLAND_PROTOCOLS_DIR}/idle.xml)
endif()

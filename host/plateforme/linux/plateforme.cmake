# Linux: GTK 3 + WebKitGTK 4.1.
find_package(PkgConfig REQUIRED)
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET gtk+-3.0 webkit2gtk-4.1)
# gmodule's pkg-config entry exports every symbol of the executable, for GTK
# builder files that name their handlers; the window connects its signals in code.
get_target_property(OPTIONS_WEBKIT PkgConfig::WEBKIT INTERFACE_LINK_OPTIONS)
list(REMOVE_ITEM OPTIONS_WEBKIT "-Wl,--export-dynamic")
set_target_properties(PkgConfig::WEBKIT PROPERTIES INTERFACE_LINK_OPTIONS "${OPTIONS_WEBKIT}")

file(GLOB SOURCES_PLATEFORME CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/*.cpp")
add_library(tavolin-plateforme-linux STATIC ${SOURCES_PLATEFORME})
target_include_directories(tavolin-plateforme-linux PUBLIC "${CMAKE_SOURCE_DIR}/host/plateforme"
  "${CMAKE_CURRENT_LIST_DIR}/prises")
target_link_libraries(tavolin-plateforme-linux PUBLIC PkgConfig::WEBKIT Threads::Threads)
tavolin_avertissements(tavolin-plateforme-linux)

# `cmake --install`: the menu entry and its icon (the same drawing as the
# window's); the executable's own rule is in cmake/paquets.cmake, once it exists.
include(GNUInstallDirs)
install(FILES "${CMAKE_SOURCE_DIR}/host/ressources/elvarin-tavolin.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${CMAKE_SOURCE_DIR}/host/ressources/icone.svg"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps" RENAME elvarin-tavolin.svg)

# Linux: GTK 3 + WebKitGTK 4.1.
find_package(PkgConfig REQUIRED)
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET gtk+-3.0 webkit2gtk-4.1)

file(GLOB SOURCES_PLATEFORME CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/*.cpp")
add_library(tavolin-plateforme STATIC ${SOURCES_PLATEFORME})
target_include_directories(tavolin-plateforme PUBLIC "${CMAKE_SOURCE_DIR}/host/plateforme")
target_include_directories(tavolin-plateforme PRIVATE "${CMAKE_SOURCE_DIR}/host/src")
target_link_libraries(tavolin-plateforme PUBLIC PkgConfig::WEBKIT Threads::Threads)

# A peer that closes mid-answer must end that connection, not the process.
target_compile_definitions(tavolin-http INTERFACE CPPHTTPLIB_SEND_FLAGS=MSG_NOSIGNAL)

# `cmake --install`: the executable, its menu entry and its icon (the same
# drawing as the window's).
include(GNUInstallDirs)
install(PROGRAMS "$<TARGET_FILE:elvarin-tavolin>" DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES "${CMAKE_SOURCE_DIR}/host/ressources/elvarin-tavolin.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${CMAKE_SOURCE_DIR}/host/ressources/icone.svg"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps" RENAME elvarin-tavolin.svg)

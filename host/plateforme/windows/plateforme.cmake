# Windows: Win32 + WebView2, cross-built with mingw-w64 (cmake/mingw-w64.cmake).
set(TAVOLIN_EXE_OPTIONS WIN32) # GUI subsystem: no console

# The WebView2 SDK, restored from NuGet into the build folder.
set(WEBVIEW2_DIR "${CMAKE_BINARY_DIR}/deps/webview2")
execute_process(COMMAND bash "${CMAKE_SOURCE_DIR}/scripts/webview2.sh" "${WEBVIEW2_DIR}"
  RESULT_VARIABLE WEBVIEW2_RESULTAT)
if(NOT WEBVIEW2_RESULTAT EQUAL 0)
  message(FATAL_ERROR "SDK WebView2 introuvable (scripts/webview2.sh)")
endif()

# The page server's sockets.
target_link_libraries(tavolin-http INTERFACE ws2_32)

# nlohmann/json is header-only: Debian's copy serves the cross-build too, seen
# through a folder of its own so that no other Linux header comes along.
find_path(JSON_DEBIAN nlohmann/json.hpp PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/deps/json")
file(CREATE_LINK "${JSON_DEBIAN}/nlohmann" "${CMAKE_BINARY_DIR}/deps/json/nlohmann" SYMBOLIC)
include_directories(SYSTEM "${CMAKE_BINARY_DIR}/deps/json")

# The whole program optimised at the link: the PE linker keeps every function
# that has unwind data, used or not, so --gc-sections drops next to nothing here;
# the link-time optimiser leaves out what nothing calls before any section is
# made (what a header-only library emits in every file that includes it).
# -O2: -O3's larger code buys nothing for a host that mostly waits.
set(CMAKE_INTERPROCEDURAL_OPTIMIZATION ON)
string(REPLACE "-O3" "-O2" CMAKE_CXX_FLAGS_RELEASE "${CMAKE_CXX_FLAGS_RELEASE}")

file(GLOB SOURCES_PLATEFORME CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/*.cpp")
list(REMOVE_ITEM SOURCES_PLATEFORME "${CMAKE_CURRENT_LIST_DIR}/chargeur_msvc.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/terminaison.cpp")
add_library(tavolin-plateforme-windows STATIC ${SOURCES_PLATEFORME})
target_include_directories(tavolin-plateforme-windows PUBLIC "${CMAKE_SOURCE_DIR}/host/plateforme"
  "${CMAKE_CURRENT_LIST_DIR}/prises")
target_include_directories(tavolin-plateforme-windows SYSTEM PRIVATE "${WEBVIEW2_DIR}/include")
# Only this layer includes the system's headers.
target_compile_definitions(tavolin-plateforme-windows PRIVATE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
tavolin_avertissements(tavolin-plateforme-windows)
# Microsoft's loader, linked in; the executable carries its whole runtime with it.
target_link_libraries(tavolin-plateforme-windows PUBLIC
  "${WEBVIEW2_DIR}/libWebView2LoaderStatic.a" ole32 advapi32 user32 version Threads::Threads)
target_link_options(tavolin-plateforme-windows INTERFACE -static -static-libgcc -static-libstdc++
  $<$<CONFIG:Release>:-s>)
# What the loader needs of MSVC's runtime goes straight into the executable: as an
# archive member it would come too early on the link line to be picked.
set(TAVOLIN_EXE_SOURCES "${CMAKE_CURRENT_LIST_DIR}/chargeur_msvc.cpp")
# The message of an uncaught exception, without the library's demangler (see the
# file); straight into the executable too, ahead of the library's own.
list(APPEND TAVOLIN_EXE_SOURCES "${CMAKE_CURRENT_LIST_DIR}/terminaison.cpp")
# Its functions under MSVC's names stay in one text section: a section named
# after each would carry those names, which the assembler refuses; nor can the
# link-time optimiser write them out again.
set_source_files_properties("${CMAKE_CURRENT_LIST_DIR}/chargeur_msvc.cpp" PROPERTIES
  COMPILE_DEFINITIONS "UNICODE;_UNICODE;WIN32_LEAN_AND_MEAN;NOMINMAX"
  COMPILE_OPTIONS "-fno-function-sections;-fno-data-sections;-fno-lto")

# Resources: the icon's five images drawn from the committed drawing, the
# manifest and the version block.
enable_language(RC)
find_program(CONVERT convert REQUIRED)
set(RESSOURCES "${CMAKE_SOURCE_DIR}/host/ressources")
set(IMAGES_ICONE)
foreach(cote 256 64 48 32 16)
  set(dessin "${RESSOURCES}/icone.svg")
  if(cote EQUAL 16)
    set(dessin "${RESSOURCES}/icone-16.svg")
  endif()
  # Drawn four times larger, then reduced: smooth edges at every size.
  math(EXPR densite "72 * ${cote} * 4 / 256")
  set(image "${CMAKE_BINARY_DIR}/ressources/icone-${cote}.png")
  add_custom_command(OUTPUT "${image}"
    COMMAND "${CONVERT}" -background none -density ${densite} "${dessin}"
            -resize ${cote}x${cote} "PNG32:${image}"
    DEPENDS "${dessin}" VERBATIM)
  list(APPEND IMAGES_ICONE "${image}")
endforeach()
set(ICONE "${CMAKE_BINARY_DIR}/ressources/tavolin.ico")
add_custom_command(OUTPUT "${ICONE}"
  COMMAND "${NODE}" "${CMAKE_SOURCE_DIR}/scripts/icone-windows.mjs" "${ICONE}" ${IMAGES_ICONE}
  DEPENDS ${IMAGES_ICONE} "${CMAKE_SOURCE_DIR}/scripts/icone-windows.mjs" VERBATIM)
set(MANIFESTE "${RESSOURCES}/tavolin.manifest")
set(RC "${CMAKE_BINARY_DIR}/ressources/tavolin.rc")
configure_file("${RESSOURCES}/tavolin.rc.in" "${RC}" @ONLY)
set_source_files_properties("${RC}" PROPERTIES OBJECT_DEPENDS "${ICONE};${MANIFESTE}")
list(APPEND TAVOLIN_EXE_SOURCES "${RC}")

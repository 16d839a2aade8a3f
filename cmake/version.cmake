# The version lives in package.json alone: the executable's version block, the
# Debian package and the Windows setup all take it from there.
file(READ "${CMAKE_SOURCE_DIR}/package.json" PAQUET_NPM)
string(JSON VERSION_TAVOLIN GET "${PAQUET_NPM}" version)
if(NOT VERSION_TAVOLIN MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+$")
  message(FATAL_ERROR "package.json : version « ${VERSION_TAVOLIN} » au lieu de trois nombres (1.2.3)")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/package.json")

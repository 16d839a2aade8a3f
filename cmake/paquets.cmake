# What a user installs: a Debian package (CPack's DEB generator) from the Linux
# build, a setup program (NSIS) from the Windows one. Both land in PAQUETS, which
# `make paquets` points at build/paquets.
set(PAQUETS "${CMAKE_BINARY_DIR}/paquets" CACHE PATH "Dossier des paquets d'installation")
set(SOURCES_PAQUETS "${CMAKE_SOURCE_DIR}/paquets")
string(JSON ACCUEIL GET "${CONSTANTES}" accueil)
set(MAINTENEUR "Elvarin <contact@elvarin.fr>")

if(WIN32)
  # The setup program is 64-bit like the executable, so it runs under Wine's
  # 64-bit loader alone.
  find_program(MAKENSIS makensis)
  set(SETUP "${PAQUETS}/installer-tavolin-${PROJECT_VERSION}.exe")
  set(NSI "${CMAKE_BINARY_DIR}/paquets-nsis/tavolin.nsi")
  set(EXE_WINDOWS "${CMAKE_BINARY_DIR}/elvarin-tavolin.exe")
  configure_file("${SOURCES_PAQUETS}/windows/tavolin.nsi.in" "${NSI}" @ONLY)
  if(MAKENSIS)
    add_custom_command(OUTPUT "${SETUP}"
      COMMAND "${CMAKE_COMMAND}" -E make_directory "${PAQUETS}"
      COMMAND "${MAKENSIS}" -V2 -INPUTCHARSET UTF8 "${NSI}"
      DEPENDS elvarin-tavolin "${NSI}" "${ICONE}"
      COMMENT "Programme d'installation Windows"
      VERBATIM)
    add_custom_target(paquet-windows DEPENDS "${SETUP}")
  else()
    add_custom_target(paquet-windows
      COMMAND "${CMAKE_COMMAND}" -E echo "makensis introuvable : installez le paquet nsis"
      COMMAND "${CMAKE_COMMAND}" -E false)
  endif()
  return()
endif()

# As a target, so that the package carries it stripped.
install(TARGETS elvarin-tavolin RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")

# The icon in the theme's sizes for desktops that do not draw SVG; the 16-pixel
# one from its own simpler drawing, as on Windows.
# A program named convert that is not ImageMagick (a stand-in, GraphicsMagick's
# link) cannot draw them: the build goes on without.
find_program(CONVERT convert)
if(CONVERT)
  execute_process(COMMAND "${CONVERT}" -version OUTPUT_VARIABLE version_convert
                  RESULT_VARIABLE code_convert ERROR_QUIET)
  if(NOT code_convert EQUAL 0 OR NOT version_convert MATCHES "ImageMagick")
    message(STATUS "convert n'est pas ImageMagick : paquet sans icônes matricielles")
    unset(CONVERT CACHE)
    set(CONVERT "")
  endif()
endif()
if(CONVERT)
  set(ICONES_HICOLOR)
  foreach(cote 16 32 48 64 128 256)
    set(dessin "${CMAKE_SOURCE_DIR}/host/ressources/icone.svg")
    if(cote EQUAL 16)
      set(dessin "${CMAKE_SOURCE_DIR}/host/ressources/icone-16.svg")
    endif()
    math(EXPR densite "72 * ${cote} * 4 / 256")
    set(image "${CMAKE_BINARY_DIR}/hicolor/${cote}x${cote}/apps/elvarin-tavolin.png")
    add_custom_command(OUTPUT "${image}"
      COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/hicolor/${cote}x${cote}/apps"
      COMMAND "${CONVERT}" -background none -density ${densite} "${dessin}"
              -resize ${cote}x${cote} -strip "PNG32:${image}"
      DEPENDS "${dessin}" VERBATIM)
    list(APPEND ICONES_HICOLOR "${image}")
    install(FILES "${image}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${cote}x${cote}/apps")
  endforeach()
  add_custom_target(icones-hicolor ALL DEPENDS ${ICONES_HICOLOR})
endif()

# What Debian asks of every package: the manual page and the changelog, both
# compressed without a time stamp, and the copyright file.
set(DOC_DEBIAN "${CMAKE_BINARY_DIR}/doc-debian")
add_custom_command(OUTPUT "${DOC_DEBIAN}/elvarin-tavolin.1.gz" "${DOC_DEBIAN}/changelog.gz"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${DOC_DEBIAN}"
  COMMAND sh -c "gzip -9n < \"$0\" > \"$2/elvarin-tavolin.1.gz\" && gzip -9n < \"$1\" > \"$2/changelog.gz\""
          "${SOURCES_PAQUETS}/debian/elvarin-tavolin.1" "${SOURCES_PAQUETS}/debian/changelog" "${DOC_DEBIAN}"
  DEPENDS "${SOURCES_PAQUETS}/debian/elvarin-tavolin.1" "${SOURCES_PAQUETS}/debian/changelog"
  VERBATIM)
add_custom_target(doc-debian ALL DEPENDS "${DOC_DEBIAN}/elvarin-tavolin.1.gz" "${DOC_DEBIAN}/changelog.gz")
install(FILES "${DOC_DEBIAN}/elvarin-tavolin.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${DOC_DEBIAN}/changelog.gz" "${SOURCES_PAQUETS}/debian/copyright"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/elvarin-tavolin")

execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE ARCHITECTURE_DEBIAN
  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME elvarin-tavolin)
set(CPACK_PACKAGE_VENDOR Elvarin)
set(CPACK_PACKAGE_CONTACT "${MAINTENEUR}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "relances de devis, préparées chaque matin")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tavolin suit les devis envoyés qui attendent une réponse. Chaque matin il
prépare les messages de relance (J+5, J+12, proposition de classement à J+20) ;
vous les relisez et validez un par un, et la validation ouvre votre messagerie
(e-mail, WhatsApp ou SMS) avec le texte rempli. Les données restent sur
l'ordinateur.")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ACCUEIL}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${ARCHITECTURE_DEBIAN}")
# The libraries come from dpkg-shlibdeps; links leave through xdg-open.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xdg-utils")
set(CPACK_DEBIAN_FILE_NAME "elvarin-tavolin_${PROJECT_VERSION}_${ARCHITECTURE_DEBIAN}.deb")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/cpack")
set(CPACK_OUTPUT_CONFIG_FILE "${CMAKE_BINARY_DIR}/CPackConfig.cmake")
include(CPack)

add_custom_target(paquet-deb
  COMMAND "${CMAKE_CPACK_COMMAND}" --config "${CMAKE_BINARY_DIR}/CPackConfig.cmake"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${PAQUETS}"
  COMMAND "${CMAKE_COMMAND}" -E copy "${CPACK_PACKAGE_DIRECTORY}/${CPACK_DEBIAN_FILE_NAME}" "${PAQUETS}/"
  WORKING_DIRECTORY "${CMAKE_BINARY_DIR}"
  COMMENT "Paquet Debian"
  VERBATIM)
add_dependencies(paquet-deb elvarin-tavolin doc-debian)
if(CONVERT)
  add_dependencies(paquet-deb icones-hicolor)
endif()

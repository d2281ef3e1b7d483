# Install-time part of the installation: whatever names the final prefix. The launcher link, the
# links from the program's folder to data kept elsewhere, and the desktop entry and manual page,
# which name the installed paths. Run from cmake_install.cmake after the HOPLET_* folders are set.

set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")

# Link NAME (a path under the prefix) to TARGET (another), relatively: the tree stays whole when
# it is moved or unpacked elsewhere.
function(hoplet_link name target)
    get_filename_component(folder "/${name}" DIRECTORY)
    file(RELATIVE_PATH relative "${folder}" "/${target}")
    message(STATUS "Linking: ${root}/${name} -> ${relative}")
    file(MAKE_DIRECTORY "${root}${folder}")
    file(CREATE_LINK "${relative}" "${root}/${name}" SYMBOLIC)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${root}/${name}")
    set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()

# The program finds its folder through /proc/self/exe, which resolves the link.
hoplet_link("${HOPLET_BINDIR}/hoplet" "${HOPLET_PROGRAMDIR}/hoplet")
if(NOT HOPLET_DATADIR STREQUAL HOPLET_PROGRAMDIR)
    foreach(name ${HOPLET_DATA_NAMES})
        hoplet_link("${HOPLET_PROGRAMDIR}/${name}" "${HOPLET_DATADIR}/${name}")
    endforeach()
endif()

# Configures TEMPLATE from the packaging folder into FOLDER/NAME under the prefix.
function(hoplet_placed template folder name)
    file(READ "${HOPLET_PACKAGING}/${template}" text)
    file(CONFIGURE OUTPUT "${root}/${folder}/${name}" CONTENT "${text}" @ONLY)
    message(STATUS "Installing: ${root}/${folder}/${name}")
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${root}/${folder}/${name}")
    set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()

# The desktop entry starts the launcher by its full path: a desktop session's PATH need not hold
# the launcher's folder (~/.local/bin, /usr/games).
set(HOPLET_LAUNCHER "${CMAKE_INSTALL_PREFIX}/${HOPLET_BINDIR}/hoplet")
set(HOPLET_PROGRAM_FOLDER "${CMAKE_INSTALL_PREFIX}/${HOPLET_PROGRAMDIR}")
# The manual page names where the data really lies when the program's folder only links to it.
set(HOPLET_DATA_NOTE .)
if(NOT HOPLET_DATADIR STREQUAL HOPLET_PROGRAMDIR)
    string(CONCAT HOPLET_DATA_NOTE "\"; there they are links to the files in\"\n"
           ".IR ${CMAKE_INSTALL_PREFIX}/${HOPLET_DATADIR} ,\n"
           "which an upgrade of the program replaces.")
endif()
hoplet_placed(hoplet.desktop.in "${HOPLET_DESKTOP_DIR}" "${HOPLET_APP_ID}.desktop")
hoplet_placed(hoplet.6.in "${HOPLET_MAN_DIR}" hoplet.6)

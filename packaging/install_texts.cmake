# SPDX-License-Identifier: MIT
# Runs at install time (cmake --install, cpack) and installs the texts that name installed files:
# the manual pages and the desktop entry. They are written for CMAKE_INSTALL_PREFIX as the install
# sees it, which may differ from the configured prefix: cmake --install --prefix, and cpack's /usr.
# The install code before it sets HALVORNE_SOURCE_PACKAGING, HALVORNE_INSTALL_BINDIR,
# HALVORNE_INSTALL_DATADIR, HALVORNE_INSTALL_MANDIR and the values the manual pages take.
# It runs inside the install script, whose policies are those of no CMake version: its own are set.
cmake_policy(PUSH)
cmake_policy(VERSION 3.25)

# A folder of the install as GNUInstallDirs' FULL_ variables give it, for the prefix installed to.
function(halvorne_installed_dir variable dir)
  if(IS_ABSOLUTE "${dir}")
    set(${variable} "${dir}" PARENT_SCOPE)
  else()
    set(${variable} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

halvorne_installed_dir(bindir "${HALVORNE_INSTALL_BINDIR}")
halvorne_installed_dir(datadir "${HALVORNE_INSTALL_DATADIR}")
halvorne_installed_dir(mandir "${HALVORNE_INSTALL_MANDIR}")
set(HALVORNE_EXAMPLES_DIR "${datadir}/halvorne/examples")
set(HALVORNE_DOC_DIR "${datadir}/doc/halvorne")

# Written outside the build folder: an install run with sudo leaves nothing of root's in it.
execute_process(COMMAND mktemp -d --tmpdir halvorne-install.XXXXXXXX OUTPUT_VARIABLE work
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

# Manual pages, compressed without a time stamp in the gzip header.
foreach(page IN ITEMS halvorne.1 halvorne-batch.1)
  configure_file("${HALVORNE_SOURCE_PACKAGING}/${page}.in" "${work}/${page}" @ONLY)
  execute_process(COMMAND gzip -9 -n "${work}/${page}" COMMAND_ERROR_IS_FATAL ANY)
  file(INSTALL DESTINATION "${mandir}/man1" TYPE FILE FILES "${work}/${page}.gz")
endforeach()

# The desktop entry starts the program it was installed with, also where that is not on PATH.
# The path is written as the entry's Exec key wants it: "%" doubled, and quoted where it holds a
# reserved character (", `, $ and \ escaped inside the quotes, then every \ doubled).
set(program "${bindir}/halvorne")
string(REPLACE "%" "%%" program "${program}")
if(program MATCHES "[^-A-Za-z0-9_./+,=@%]")
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" program "${program}")
  string(REPLACE "\\" "\\\\" program "${program}")
  set(program "\"${program}\"")
endif()
file(READ "${HALVORNE_SOURCE_PACKAGING}/halvorne.desktop" entry)
string(REGEX REPLACE "(^|\n)Exec=halvorne([ \n])" "\\1Exec=HALVORNE_PROGRAM\\2" entry "${entry}")
string(REPLACE "HALVORNE_PROGRAM" "${program}" entry "${entry}")
file(WRITE "${work}/halvorne.desktop" "${entry}")
file(INSTALL DESTINATION "${datadir}/applications" TYPE FILE FILES "${work}/halvorne.desktop")

file(REMOVE_RECURSE "${work}")
cmake_policy(POP)

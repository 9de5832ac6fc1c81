# SPDX-License-Identifier: MIT
# Runs at install time and puts the module into the interpreter's folder of the prefix installed
# to (CMAKE_INSTALL_PREFIX as the install sees it). The install code before it sets
# HALVORNE_PYTHON_MODULE, HALVORNE_PYTHON_VERSION, HALVORNE_PYTHON_INSTALL_DIR and HALVORNE_STRIP.
cmake_policy(PUSH)
cmake_policy(VERSION 3.25)

if(NOT HALVORNE_PYTHON_INSTALL_DIR STREQUAL "")
  set(dir "${HALVORNE_PYTHON_INSTALL_DIR}")
elseif(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(dir lib/python3/dist-packages)
elseif(CMAKE_INSTALL_PREFIX STREQUAL "/usr/local")
  set(dir "lib/python${HALVORNE_PYTHON_VERSION}/dist-packages")
else()
  set(dir "lib/python${HALVORNE_PYTHON_VERSION}/site-packages")
endif()
if(NOT IS_ABSOLUTE "${dir}")
  set(dir "${CMAKE_INSTALL_PREFIX}/${dir}")
endif()

file(INSTALL DESTINATION "${dir}" TYPE MODULE FILES "${HALVORNE_PYTHON_MODULE}")
# As install(TARGETS) does for the programs: cpack strips what it packages.
get_filename_component(name "${HALVORNE_PYTHON_MODULE}" NAME)
if(CMAKE_INSTALL_DO_STRIP AND NOT HALVORNE_STRIP STREQUAL "")
  execute_process(COMMAND "${HALVORNE_STRIP}" "$ENV{DESTDIR}${dir}/${name}" COMMAND_ERROR_IS_FATAL ANY)
endif()
cmake_policy(POP)

# Installs into a scratch prefix and looks at what the desktop's menu needs.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(result)
  message(FATAL_ERROR "install failed: ${result}")
endif()

set(program ${PREFIX}/bin/vantorel)
set(entry ${PREFIX}/share/applications/vantorel.desktop)
set(icon ${PREFIX}/share/icons/hicolor/32x32/apps/vantorel.png)
foreach(path ${program} ${entry} ${icon})
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()

file(STRINGS ${entry} lines)
foreach(wanted "[Desktop Entry]" "Type=Application" "Name=Vantorel" "Exec=vantorel"
               "Icon=vantorel")
  if(NOT wanted IN_LIST lines)
    message(FATAL_ERROR "${entry} lacks ${wanted}")
  endif()
endforeach()

# A PNG whose header says 32 x 32.
file(READ ${icon} header LIMIT 24 HEX)
string(SUBSTRING "${header}" 0 16 signature)
string(SUBSTRING "${header}" 32 16 size)
if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT size STREQUAL "0000002000000020")
  message(FATAL_ERROR "${icon} is not a 32 x 32 PNG: ${header}")
endif()
message(STATUS "installed: ${program}, ${entry}, ${icon}")

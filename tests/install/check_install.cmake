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
set(icons ${PREFIX}/share/icons/hicolor)
foreach(path ${program} ${entry} ${icons}/scalable/apps/vantorel.svg
             ${PREFIX}/share/man/man1/vantorel.1.gz ${PREFIX}/share/doc/vantorel/copyright
             ${PREFIX}/share/doc/vantorel/changelog.gz)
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
# The words a menu's search finds it by.
list(FILTER lines INCLUDE REGEX "^Keywords=.*GIF;")
if(NOT lines)
  message(FATAL_ERROR "${entry} has no Keywords= naming GIF")
endif()

# Every theme size is a PNG whose header gives that size.
foreach(size 16 22 24 32 48 64 128 256)
  set(icon ${icons}/${size}x${size}/apps/vantorel.png)
  if(NOT EXISTS ${icon})
    message(FATAL_ERROR "not installed: ${icon}")
  endif()
  file(READ ${icon} header LIMIT 24 HEX)
  string(SUBSTRING "${header}" 0 16 signature)
  string(SUBSTRING "${header}" 32 16 dimensions)
  math(EXPR side "${size}" OUTPUT_FORMAT HEXADECIMAL)
  string(SUBSTRING "${side}" 2 -1 side)
  string(LENGTH "${side}" digits)
  math(EXPR pad "8 - ${digits}")
  string(REPEAT "0" ${pad} zeros)
  string(TOLOWER "${zeros}${side}${zeros}${side}" wanted)
  if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT dimensions STREQUAL wanted)
    message(FATAL_ERROR "${icon} is not a ${size} x ${size} PNG: ${header}")
  endif()
endforeach()
message(STATUS "installed: ${program}, ${entry}, icons in ${icons}")

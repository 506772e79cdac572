# Builds the Debian package into a scratch folder and reads its control data
# and contents as apt and the desktop's menu will.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND cpack -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${OUT}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result)
  message(FATAL_ERROR "cpack failed: ${result}\n${output}")
endif()
file(GLOB packages ${OUT}/vantorel_${VERSION}_*.deb)
list(LENGTH packages count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "no single vantorel_${VERSION}_ARCH.deb in ${OUT}: ${packages}")
endif()

function(field name out)
  execute_process(COMMAND dpkg-deb -f ${packages} ${name} OUTPUT_VARIABLE value
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(${out} "${value}" PARENT_SCOPE)
endfunction()
field(Package name)
field(Depends depends)
field(Recommends recommends)
if(NOT name STREQUAL "vantorel")
  message(FATAL_ERROR "package name ${name}")
endif()
# The linked libraries (the X11 platform plugin ships in libqt6gui6) and
# what is loaded only at run time.
foreach(wanted "libqt6gui6 (" "libqt6widgets6 (" "libqt6dbus6 (" "libc6 (" "fonts-dejavu-core")
  string(FIND "${depends}" "${wanted}" at)
  if(at LESS 0)
    message(FATAL_ERROR "Depends lacks ${wanted}: ${depends}")
  endif()
endforeach()
foreach(wanted qt6-gtk-platformtheme qt6-xdgdesktopportal-platformtheme)
  string(FIND "${recommends}" "${wanted}" at)
  if(at LESS 0)
    message(FATAL_ERROR "Recommends lacks ${wanted}: ${recommends}")
  endif()
endforeach()

execute_process(COMMAND dpkg-deb -c ${packages} OUTPUT_VARIABLE contents
                COMMAND_ERROR_IS_FATAL ANY)
foreach(wanted ./usr/bin/vantorel ./usr/share/applications/vantorel.desktop
               ./usr/share/icons/hicolor/16x16/apps/vantorel.png
               ./usr/share/icons/hicolor/256x256/apps/vantorel.png
               ./usr/share/icons/hicolor/scalable/apps/vantorel.svg)
  string(FIND "${contents}" " ${wanted}\n" at)
  if(at LESS 0)
    message(FATAL_ERROR "the package lacks ${wanted}:\n${contents}")
  endif()
endforeach()
message(STATUS "package: ${packages}\nDepends: ${depends}\nRecommends: ${recommends}")

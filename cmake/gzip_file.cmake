# gzip_file(SOURCE OUTPUT): OUTPUT is SOURCE compressed at the highest level,
# without the name and time stamp in its header, so the package's bytes do
# not depend on when it was built.
function(gzip_file source output)
  get_filename_component(dir ${output} DIRECTORY)
  string(REGEX REPLACE "\\.gz$" "" plain ${output})
  add_custom_command(OUTPUT ${output}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
                     COMMAND ${CMAKE_COMMAND} -E copy ${source} ${plain}
                     COMMAND gzip -9nf ${plain}
                     DEPENDS ${source} VERBATIM)
endfunction()

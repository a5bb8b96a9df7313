# The program's main shape font "txt.shx", made at build time by our own SHX writer from the Hershey
# simplex roman strokes of Debian's hershey-fonts-data. It is placed beside the programs (and beside
# the test programs, whose drawings look for it in their own folder), with the acknowledgement that the
# Hershey data asks to travel with it.

find_file(KESP_HERSHEY_ROMANS rowmans.jhf PATHS /usr/share/hershey-fonts NO_DEFAULT_PATH REQUIRED)

add_executable(make_txt_shx ${PROJECT_SOURCE_DIR}/tools/make_txt_shx.cpp ${PROJECT_SOURCE_DIR}/display/ShxFontWriter.cpp)
target_include_directories(make_txt_shx PRIVATE ${PROJECT_SOURCE_DIR})

set(kesp_font_acknowledgement ${PROJECT_SOURCE_DIR}/tools/hershey-fonts-acknowledgement.txt)
set(kesp_font_outputs ${CMAKE_BINARY_DIR}/txt.shx ${CMAKE_BINARY_DIR}/tests/txt.shx
                      ${CMAKE_BINARY_DIR}/txt.shx-acknowledgement.txt)
add_custom_command(
  OUTPUT ${kesp_font_outputs}
  COMMAND make_txt_shx ${KESP_HERSHEY_ROMANS} ${CMAKE_BINARY_DIR}/txt.shx
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/txt.shx ${CMAKE_BINARY_DIR}/tests/txt.shx
  COMMAND ${CMAKE_COMMAND} -E copy ${kesp_font_acknowledgement} ${CMAKE_BINARY_DIR}/txt.shx-acknowledgement.txt
  DEPENDS make_txt_shx ${KESP_HERSHEY_ROMANS} ${kesp_font_acknowledgement}
  COMMENT "Making txt.shx from the Hershey simplex roman strokes"
  VERBATIM)
add_custom_target(kesp_fonts ALL DEPENDS ${kesp_font_outputs})

foreach(target kespcad hostsim test_drawing test_display test_engine test_commands test_shell test_trace
               test_traceui test_raster test_controls)
  if(TARGET ${target})
    add_dependencies(${target} kesp_fonts)
  endif()
endforeach()

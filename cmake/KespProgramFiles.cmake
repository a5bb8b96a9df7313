# Files placed beside the programs: the language files.

# The English language file, listed by the preferences' language page: beside the program, made from
# the language package of the menu file so that the two never differ.
set(kesp_menu_file ${PROJECT_SOURCE_DIR}/shell/resources/kespcad.mnu)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/English.lan
  COMMAND ${CMAKE_COMMAND} -DMENU_FILE=${kesp_menu_file} -DOUTPUT=${CMAKE_BINARY_DIR}/English.lan
          -DDISPLAY_NAME=English -P ${PROJECT_SOURCE_DIR}/cmake/MakeLanguageFile.cmake
  DEPENDS ${kesp_menu_file} ${PROJECT_SOURCE_DIR}/cmake/MakeLanguageFile.cmake
  COMMENT "Making English.lan from the menu file's language package"
  VERBATIM)
add_custom_target(kesp_language_files ALL DEPENDS ${CMAKE_BINARY_DIR}/English.lan)

# The program and the shell's tests (which read these files) come with them.
foreach(target kespcad test_shell)
  if(TARGET ${target})
    add_dependencies(${target} kesp_language_files)
  endif()
endforeach()

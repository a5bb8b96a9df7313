# Files placed beside the programs: the language files and the user manual.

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

# The user manual, which help and F1 open in the desktop's browser: help/kespcad.html beside the
# program, with the pictures of the walk-through and of the manual's own dialogs.
file(GLOB kesp_manual_pictures CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/walkthrough/*.png
                                                 ${PROJECT_SOURCE_DIR}/docs/manual/images/*.png)
set(kesp_manual_outputs ${CMAKE_BINARY_DIR}/help/kespcad.html)
foreach(picture ${kesp_manual_pictures})
  get_filename_component(name ${picture} NAME)
  list(APPEND kesp_manual_outputs ${CMAKE_BINARY_DIR}/help/images/${name})
endforeach()
add_custom_command(
  OUTPUT ${kesp_manual_outputs}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/help/images
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/docs/manual/kespcad.html ${CMAKE_BINARY_DIR}/help/
  COMMAND ${CMAKE_COMMAND} -E copy ${kesp_manual_pictures} ${CMAKE_BINARY_DIR}/help/images/
  DEPENDS ${PROJECT_SOURCE_DIR}/docs/manual/kespcad.html ${kesp_manual_pictures}
  COMMENT "Placing the user manual beside the program"
  VERBATIM)
add_custom_target(kesp_manual ALL DEPENDS ${kesp_manual_outputs})

# The program and the shell's tests (which read these files) come with them.
foreach(target kespcad test_shell)
  if(TARGET ${target})
    add_dependencies(${target} kesp_language_files kesp_manual)
  endif()
endforeach()

# The programs and everything that lies beside them, without the tests, fuzz targets and benchmarks:
# what tools/run-kespcad.sh builds before it starts kespcad.
add_custom_target(kesp_programs)
add_dependencies(kesp_programs kespcad kesptools hostsim kesp_language_files kesp_manual kesp_fonts)

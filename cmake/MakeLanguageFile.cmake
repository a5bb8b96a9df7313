# Writes a language file (*.lan): its display name on the first line, then the language package of
# the menu file as it stands there. Run with -DMENU_FILE=... -DOUTPUT=... -DDISPLAY_NAME=...
file(READ ${MENU_FILE} menu)
string(REPLACE "\r" "" menu "${menu}")
string(FIND "${menu}" "\n***LANGUAGE_PACKAGE" start)
if(start LESS 0)
  message(FATAL_ERROR "${MENU_FILE} has no language package")
endif()
string(SUBSTRING "${menu}" ${start} -1 package)
string(SUBSTRING "${package}" 21 -1 package)  # after "\n***LANGUAGE_PACKAGE\n"
string(FIND "${package}" "\n***" next)
if(next GREATER_EQUAL 0)
  string(SUBSTRING "${package}" 0 ${next} package)
endif()
file(WRITE ${OUTPUT} "${DISPLAY_NAME}\n${package}")

# Libraries and programs of the project.
#
# Every source folder builds into a static library from all of its .cpp files, so new files need no
# CMake edit. Subsystems 1-4 (drawing, display, engine, commands) form one library, kesp_cad, because
# they depend on each other by design. Code that both deliverables need (kespcad and the kesptools
# plug-in) goes into kesp_shared: list such files in KESP_SHARED_FILES.

set(KESP_SHARED_FILES
  drawing/AffineMatrix.cpp
  drawing/Angle.cpp
  drawing/KsiFile.cpp
  engine/WorkerThread.cpp
)

# Files that belong to a program, not to its folder's library.
set(KESP_PROGRAM_FILES
  shell/main.cpp
  hostsim/main.cpp
)

function(kesp_folder_sources out)
  set(result)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
    foreach(file IN LISTS found)
      file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${file})
      if(NOT rel IN_LIST KESP_SHARED_FILES AND NOT rel IN_LIST KESP_PROGRAM_FILES)
        list(APPEND result ${file})
      endif()
    endforeach()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# kesp_library(name FOLDERS dir... [LIBS lib...]) creates the library when its folders hold sources.
function(kesp_library name)
  cmake_parse_arguments(ARG "" "" "FOLDERS;LIBS" ${ARGN})
  kesp_folder_sources(sources ${ARG_FOLDERS})
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  endif()
endfunction()

# Links only the targets that exist: folders appear as the project grows, and static
# libraries of subsystems that call each other may link in a cycle.
function(kesp_link_existing target)
  if(NOT TARGET ${target})
    return()
  endif()
  foreach(dep IN LISTS ARGN)
    if(TARGET ${dep})
      target_link_libraries(${target} PUBLIC ${dep})
    endif()
  endforeach()
endfunction()

kesp_library(kesp_platform FOLDERS platform LIBS Qt6::Core Threads::Threads)

set(shared_sources)
foreach(rel IN LISTS KESP_SHARED_FILES)
  if(EXISTS ${PROJECT_SOURCE_DIR}/${rel})
    list(APPEND shared_sources ${PROJECT_SOURCE_DIR}/${rel})
  endif()
endforeach()
if(shared_sources)
  add_library(kesp_shared STATIC ${shared_sources})
  target_include_directories(kesp_shared PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(kesp_shared PUBLIC ZLIB::ZLIB Qt6::Gui)
  kesp_link_existing(kesp_shared kesp_platform)
endif()

kesp_library(kesp_cad FOLDERS drawing display engine commands
  LIBS Qt6::Gui Qt6::Widgets Qt6::PrintSupport Freetype::Freetype ${GLU_LIBRARY} ZLIB::ZLIB)
kesp_library(kesp_controls FOLDERS controls LIBS Qt6::Widgets)
kesp_library(kesp_raster FOLDERS raster LIBS Qt6::Widgets FreeImage::FreeImage)
kesp_library(kesp_trace FOLDERS trace LIBS Qt6::Core)
kesp_library(kesp_traceui FOLDERS traceui LIBS Qt6::Widgets)
kesp_library(kesp_expr FOLDERS expr LIBS Qt6::Core)
kesp_library(kesp_shell FOLDERS shell LIBS Qt6::Widgets Qt6::PrintSupport Qt6::Xml)
kesp_library(kesp_scanplugin_objects FOLDERS scanplugin LIBS Qt6::Widgets Qt6::Xml ZLIB::ZLIB)

kesp_link_existing(kesp_cad kesp_shared kesp_platform kesp_raster kesp_controls kesp_shell)
kesp_link_existing(kesp_controls kesp_shared kesp_platform)
kesp_link_existing(kesp_raster kesp_cad kesp_shared kesp_platform kesp_controls)
kesp_link_existing(kesp_trace kesp_raster kesp_cad kesp_platform)
kesp_link_existing(kesp_traceui kesp_trace kesp_controls kesp_cad)
kesp_link_existing(kesp_expr kesp_platform)
kesp_link_existing(kesp_shell kesp_cad kesp_controls kesp_raster kesp_trace kesp_traceui kesp_expr kesp_platform)
kesp_link_existing(kesp_scanplugin_objects kesp_shared kesp_platform)

if(EXISTS ${PROJECT_SOURCE_DIR}/shell/main.cpp)
  add_executable(kespcad shell/main.cpp)
  target_link_libraries(kespcad PRIVATE Qt6::Widgets)
  kesp_link_existing(kespcad kesp_shell kesp_cad kesp_platform)
endif()

# The plug-in: a shared library that the machine-control host loads.
if(TARGET kesp_scanplugin_objects)
  add_library(kesptools SHARED ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  target_link_libraries(kesptools PRIVATE -Wl,--whole-archive kesp_scanplugin_objects -Wl,--no-whole-archive)
  kesp_link_existing(kesptools kesp_shared kesp_platform)
endif()

if(EXISTS ${PROJECT_SOURCE_DIR}/hostsim/main.cpp)
  kesp_library(kesp_hostsim FOLDERS hostsim LIBS Qt6::Widgets)
  add_executable(hostsim hostsim/main.cpp)
  target_link_libraries(hostsim PRIVATE Qt6::Widgets ${CMAKE_DL_LIBS})
  kesp_link_existing(hostsim kesp_hostsim kesp_shared kesp_platform)
endif()

# Libraries and programs of the project.
#
# Every source folder builds into its folder's library from all of its .cpp files, so new files need no
# CMake edit. Libraries link one way (see the README's layout section):
#
#   platform <- shared <- raster <- cad <- trace <- UI libraries <- programs
#
# A file that a lower library needs builds into that library while it stays in its subsystem's folder:
# KESP_FILE_OWNERS lists those files. The configure step fails on a link cycle, on a core library that
# reaches Qt Widgets or PrintSupport, and on an #include of a header whose library is not below the
# including file's library (cmake/KespLayers.cmake).

# The library of each source folder.
set(KESP_FOLDER_LIBRARIES
  platform   kesp_platform
  drawing    kesp_cad
  display    kesp_cad
  engine     kesp_cad
  commands   kesp_cad
  raster     kesp_raster
  trace      kesp_trace
  expr       kesp_expr
  scanplugin kesp_scan
  controls   kesp_controls
  traceui    kesp_traceui
  shell      kesp_shell
  hostsim    kesp_hostsim
)

# Files that build into another library than their folder's: a library name, then its files (a name
# without extension stands for its .h and .cpp).
set(KESP_FILE_OWNERS
  # Both deliverables: kespcad and the kesptools plug-in.
  kesp_shared
    drawing/AffineMatrix drawing/Angle drawing/Point2d.h drawing/KsiFile engine/WorkerThread
    drawing/LinkedList.h drawing/NodeIterator.h
    # The language texts: the expression evaluator's function descriptions need them too.
    drawing/LanguageTable
    # The three-coordinate point: the tracer's vertices and the plug-in's machine positions.
    trace/Point3d.h
  # What the raster library needs of the drawing's common services and of the shell's interfaces.
  kesp_raster
    shell/ProgressSink.h drawing/HugePages.h
  # Records and interfaces of the shell and the controls that the drawing and the engine use.
  kesp_cad
    shell/TempFolder shell/PropertyItem.h shell/EntityTypeGroup
    controls/TreeListRowData.h controls/TreeListEditInfo.h
    # The tracer's point-in-polygon test, read by the kernel's rectangle clippers.
    trace/PointInTracePolygon.h
    # The bitmap class and its packed-DIB functions and quantiser: core picture code over QImage.
    controls/DibFunctions controls/CDib controls/OctreeQuantizer
    # The background-image commands, their plain dialogs and the number questions they ask.
    raster/BackgroundImageCommands raster/BackgroundImageDialogs.h shell/InputDialog
    # The raster processing commands and the plain form of their dialog.
    raster/RasterProcessCommands raster/RasterProcessDialogs.h
  # The user's separators and the program's cursors, which the controls' number filters use too.
  kesp_controls
    shell/AppLocale
  # The windows and dialogs of core subsystems.
  kesp_rasterui
    raster/CResampleDlg raster/ResampleLinkLabel raster/CRasterInfoDlg raster/BackgroundImageDialogRunners
    raster/CSelectRasterAreaDlg raster/CPickColorDlg raster/CPaletteColorDlg raster/CCommonRasterPage
    raster/CRasterProcessDlg raster/CRasterThreshPage raster/CRasterSmartThresholdPage raster/CColorReplacePage
    raster/CBrightContrastPage raster/CFillHolesPage raster/CMedianFilterPage raster/CFilterTemplatePage
    raster/RasterProcessDialogRunners
  kesp_scanui
    scanplugin/CCameraDevice scanplugin/ScanMessageBox scanplugin/CIPicture scanplugin/CKbcBmp
    scanplugin/CPicButton scanplugin/CFontStatic scanplugin/CDibButton scanplugin/CFocusEdit
    scanplugin/DialogUnits scanplugin/CDoScanDlg scanplugin/CScanCompleteDlg scanplugin/CScaleByImage
    scanplugin/CTakePictureDlg scanplugin/CPictureCtrl scanplugin/CScaleByMotion scanplugin/LiveViewFrame
    scanplugin/CStep2Dlg scanplugin/CSetStartPointDlg scanplugin/CScannerDlg scanplugin/CKESPCameraDlg
    scanplugin/CPluginApp scanplugin/PluginIcon
  kesp_hostsimui
    hostsim/HostMainWindow hostsim/PendantWindow
)

# Files that belong to a program, not to a library.
set(KESP_PROGRAM_FILES shell/main.cpp hostsim/main.cpp)

# Libraries that may not reach Qt Widgets or Qt PrintSupport, even indirectly.
set(KESP_CORE_LIBRARIES kesp_platform kesp_shared kesp_raster kesp_cad kesp_trace kesp_expr kesp_scan kesp_hostsim)

include(${CMAKE_CURRENT_LIST_DIR}/KespLayers.cmake)

kesp_library(kesp_platform PUBLIC Qt6::Core PRIVATE Threads::Threads)
kesp_library(kesp_shared PUBLIC kesp_platform PRIVATE ZLIB::ZLIB)
kesp_library(kesp_raster PUBLIC kesp_shared Qt6::Gui FreeImage::FreeImage PRIVATE Threads::Threads ${CMAKE_DL_LIBS})
kesp_library(kesp_cad PUBLIC kesp_raster kesp_shared kesp_platform Qt6::Gui
  PRIVATE Freetype::Freetype ${GLU_LIBRARY} ZLIB::ZLIB)
kesp_library(kesp_trace PUBLIC kesp_cad kesp_raster)
kesp_library(kesp_expr PUBLIC kesp_shared)
kesp_library(kesp_scan PUBLIC kesp_shared Qt6::Gui PRIVATE ZLIB::ZLIB)

kesp_library(kesp_controls PUBLIC kesp_cad Qt6::Widgets)
kesp_library(kesp_rasterui PUBLIC kesp_raster kesp_controls Qt6::Widgets)
# The bitmaps of the raster dialogs.
target_sources(kesp_rasterui PRIVATE ${PROJECT_SOURCE_DIR}/raster/resources/rasterui.qrc)
kesp_library(kesp_scanui PUBLIC kesp_scan Qt6::Widgets)
# The plug-in's picture strips and bitmaps.
target_sources(kesp_scanui PRIVATE ${PROJECT_SOURCE_DIR}/scanplugin/resources/kesptools.qrc)
kesp_library(kesp_traceui PUBLIC kesp_trace kesp_controls kesp_rasterui Qt6::Widgets)
# The pictures of the tracing dialogs' buttons.
target_sources(kesp_traceui PRIVATE ${PROJECT_SOURCE_DIR}/traceui/resources/traceui.qrc)
kesp_library(kesp_shell PUBLIC kesp_cad kesp_controls Qt6::Widgets
  PRIVATE kesp_trace kesp_traceui kesp_rasterui kesp_expr Qt6::PrintSupport Qt6::Xml)
# The shell's resources: the menu file and the toolbar images.
target_sources(kesp_shell PRIVATE ${PROJECT_SOURCE_DIR}/shell/resources/kespcad.qrc)
kesp_library(kesp_hostsim PUBLIC kesp_scan)
kesp_library(kesp_hostsimui PUBLIC kesp_hostsim Qt6::Widgets)

add_executable(kespcad shell/main.cpp)
target_link_libraries(kespcad PRIVATE kesp_shell Qt6::Widgets)

# The plug-in: a shared library that the machine-control host loads; every object of its libraries
# goes in, as the host calls the exported entry points by name.
add_library(kesptools SHARED ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
target_link_libraries(kesptools PRIVATE
  -Wl,--whole-archive kesp_scan kesp_scanui -Wl,--no-whole-archive kesp_shared kesp_platform Qt6::Widgets)

add_executable(hostsim hostsim/main.cpp)
target_link_libraries(hostsim PRIVATE kesp_hostsimui ${CMAKE_DL_LIBS})

kesp_check_layers()

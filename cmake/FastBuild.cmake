# What keeps a cold build short. Most of a unit's compile time goes into the
# same third-party headers and the same template code (Qt, the JSON library,
# QCoro, GoogleTest) that every unit of a layer includes and instantiates, so:
#
#   - Unity builds compile the sources of a target in batches of
#     ERP_UNITY_BATCH files, one unit per batch: the headers are read and the
#     shared templates instantiated and optimised once per batch, not once per
#     file (about a third of the CPU time of separate units). Helpers in a
#     source's anonymous namespace therefore need names that no other source
#     of the same folder uses. -DERP_UNITY_BUILD=OFF compiles every file
#     on its own, for a tight edit-compile loop on one file.
#   - No precompiled headers by default. With batches of eight sources the
#     headers are a small part of a unit's time: measured side by side in two
#     cold builds, the tree took 5 % more CPU with them (each .gch is about
#     200 MB that every unit reads back, and each build folder compiles its
#     own five) and 100 s more wall time. -DERP_PCH=ON precompiles the
#     third-party headers of each layer again (the lists below; only headers
#     that change with the system's packages, so our own code never
#     invalidates them), which pays off with -DERP_UNITY_BUILD=OFF. The
#     Windows build turns them on (windows/CMakeLists.txt): MinGW's headers
#     are a larger part of each unit there.
#   - moc runs without the compiler's own include folders (moc-launcher.sh.in
#     says why): a third of the CPU time of the widgets' moc steps; and what
#     it writes is kept in a cache every clone shares, so a fresh clone runs
#     moc only on headers that changed.
#   - The test binaries' own sources compile at -O1 (tests/CMakeLists.txt):
#     the code under test is the libraries', built as the program is.
#   - Programs link with gold (binutils has it wherever ld is): a bench or a
#     test binary pulls in the whole static widget library with its line
#     tables, and gold links it in a third to a half of ld's time.
include_guard(GLOBAL)
option(ERP_UNITY_BUILD "Compile each target's sources in batches" ON)
set(ERP_UNITY_BATCH 8 CACHE STRING "Sources per unity batch")
option(ERP_PCH "Precompile the third-party headers each layer includes" OFF)
set(CMAKE_UNITY_BUILD ${ERP_UNITY_BUILD})
# A target's moc runs without waiting for the libraries it links to be built
# (none of them generates a header moc reads), so a test binary's units
# compile beside the libraries' instead of after them.
set(CMAKE_AUTOGEN_ORIGIN_DEPENDS OFF)
set(CMAKE_UNITY_BUILD_BATCH_SIZE ${ERP_UNITY_BATCH})

option(ERP_GOLD_LINKER "Link with gold where the compiler can use it" ON)
if(ERP_GOLD_LINKER AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT WIN32)
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=gold" ERP_HAVE_GOLD_LINKER)
  if(ERP_HAVE_GOLD_LINKER)
    add_link_options(-fuse-ld=gold)
  endif()
endif()

set(ERP_PCH_SERVICES
  <algorithm> <chrono> <cmath> <functional> <memory> <optional> <string>
  <string_view> <vector>
  <QByteArray> <QDateTime> <QHash> <QList> <QSet> <QString> <QStringList>
  <nlohmann/json.hpp>
  <QDir> <QFile> <QFileInfo> <QObject> <QPointer> <QTimer> <QUrl> <QFuture>
  <QCoro/QCoroTask>)
# The theme's, which the screens share (lab_erp_ui reuses lab_erp_theme's).
set(ERP_PCH_UI ${ERP_PCH_SERVICES}
  <QAbstractButton> <QColor> <QEvent> <QHBoxLayout> <QIcon> <QLabel>
  <QLineEdit> <QPainter> <QPushButton> <QScrollArea> <QVBoxLayout> <QWidget>)
# Not QTest: its headers test QT_TESTCASE_BUILDDIR, a folder of the clone, and
# a precompiled header that did is refused in every other clone that gets it
# from the shared cache.
set(ERP_PCH_TEST_CORE ${ERP_PCH_SERVICES} <gtest/gtest.h>)
set(ERP_PCH_TEST_UI ${ERP_PCH_UI} <gtest/gtest.h>)

# erp_precompile(target LIST): precompiles the headers of ERP_PCH_<LIST>.
function(erp_precompile target list)
  if(ERP_PCH)
    target_precompile_headers(${target} PRIVATE ${ERP_PCH_${list}})
  endif()
endfunction()

# erp_precompile_like(target other): `target` uses the precompiled header of
# `other`, whose compile flags it shares.
function(erp_precompile_like target other)
  if(ERP_PCH)
    target_precompile_headers(${target} REUSE_FROM ${other})
  endif()
endfunction()

# erp_fast_moc(): every AUTOMOC target defined so far, in this folder and
# below, runs moc through the launcher that leaves out the compiler's own
# include folders. Called once, after the last target.
function(erp_fast_moc)
  if(NOT TARGET Qt6::moc)
    return()
  endif()
  get_target_property(real_moc Qt6::moc IMPORTED_LOCATION)
  if(NOT real_moc)
    get_target_property(real_moc Qt6::moc IMPORTED_LOCATION_RELEASE)
  endif()
  if(NOT real_moc OR NOT CMAKE_HOST_UNIX)
    return()
  endif()
  set(ERP_MOC_REAL "${real_moc}")
  get_filename_component(ERP_MOC_BASE "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/.." ABSOLUTE)
  set(ERP_MOC_DROP_DIRS)
  foreach(dir IN LISTS CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
    string(APPEND ERP_MOC_DROP_DIRS " \"${dir}\"")
  endforeach()
  set(launcher "${CMAKE_BINARY_DIR}/moc-launcher.sh")
  configure_file("${CMAKE_CURRENT_FUNCTION_LIST_DIR}/moc-launcher.sh.in" "${launcher}" @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                  WORLD_READ WORLD_EXECUTE)
  set(dirs "${CMAKE_SOURCE_DIR}")
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t IN LISTS targets)
      get_target_property(automoc ${t} AUTOMOC)
      if(automoc)
        set_property(TARGET ${t} PROPERTY AUTOMOC_EXECUTABLE "${launcher}")
      endif()
    endforeach()
  endwhile()
endfunction()

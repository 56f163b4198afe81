# Compiles through ccache when it is installed, set up so that every clone of
# the tree, wherever it lies, shares one cache:
#   - paths under the source folder are made relative before hashing, and the
#     working folder is left out of the hash even though units carry debug
#     information (a unit's debug info then names the folder of the clone
#     that first compiled it);
#   - a precompiled header is hashed by its contents, not by its time stamps;
#   - the folder defines Qt Test adds to every test unit are left out of the
#     hash: they are read only by QFINDTESTDATA and QTEST_MAIN, which no test
#     of ours uses (the tests find the build folder at run time).
include_guard(GLOBAL)
get_filename_component(ERP_CCACHE_BASEDIR "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_CXX_COMPILER_LAUNCHER
      "${CMAKE_COMMAND}" -E env
      "CCACHE_BASEDIR=${ERP_CCACHE_BASEDIR}"
      "CCACHE_NOHASHDIR=true"
      "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
      "CCACHE_IGNOREOPTIONS=-DQT_TESTCASE_BUILDDIR=* -DQT_TESTCASE_SOURCEDIR=*"
      "${CCACHE_PROGRAM}")
endif()

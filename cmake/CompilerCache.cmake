# Compiles through ccache when it is installed, set up so that every clone of
# the tree, wherever it lies, shares one cache:
#   - paths under the source folder are made relative before hashing, and the
#     working folder is left out of the hash even though units carry debug
#     information (a unit's debug info then names the folder of the clone
#     that first compiled it);
#   - a precompiled header does not go through ccache: the launcher keeps
#     it in a cache of its own (~/.cache/qor-lab-erp-pch), keyed by the
#     compiler, the flags and the header's preprocessed text, and it stands
#     in the hash of the units that use it by a digest of what it was made
#     from (compile-launcher.sh says why);
#   - the folder defines Qt Test adds to every test unit are left out of the
#     hash: they are read only by QFINDTESTDATA and QTEST_MAIN, which no test
#     of ours uses (the tests find the build folder at run time);
#   - __FILE__ names a source relative to the checkout: every GoogleTest
#     assertion expands it, so with the clone's folder in it no test unit of
#     one clone could reuse another's. The map itself names the clone, and
#     is left out of the hash for that reason.
include_guard(GLOBAL)
get_filename_component(ERP_CCACHE_BASEDIR "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_CXX_COMPILER_LAUNCHER
      "${CMAKE_COMMAND}" -E env
      "CCACHE_BASEDIR=${ERP_CCACHE_BASEDIR}"
      "CCACHE_NOHASHDIR=true"
      "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
      "CCACHE_PCH_EXTSUM=true"
      "CCACHE_IGNOREOPTIONS=-DQT_TESTCASE_BUILDDIR=* -DQT_TESTCASE_SOURCEDIR=* -fmacro-prefix-map=*"
      "${CMAKE_CURRENT_LIST_DIR}/compile-launcher.sh" "${CCACHE_PROGRAM}")
endif()
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options("-fmacro-prefix-map=${ERP_CCACHE_BASEDIR}/=")
endif()

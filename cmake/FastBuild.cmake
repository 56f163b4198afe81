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
#   - Precompiled headers: the third-party headers of a layer are parsed once
#     for all its targets. Only headers that change with the system's
#     packages go in, so a change to our own code never invalidates them.
#     Each list adds to the one below it, in the order of the layers. A
#     precompiled header costs 10-40 s to build and a unity batch saves only a
#     few seconds with it, so targets whose flags agree share one
#     (erp_precompile_like), and the models' two batches go without.
include_guard(GLOBAL)
option(ERP_UNITY_BUILD "Compile each target's sources in batches" ON)
set(ERP_UNITY_BATCH 8 CACHE STRING "Sources per unity batch")
option(ERP_PCH "Precompile the third-party headers each layer includes" ON)
set(CMAKE_UNITY_BUILD ${ERP_UNITY_BUILD})
# A target's moc runs without waiting for the libraries it links to be built
# (none of them generates a header moc reads), so a test binary's units
# compile beside the libraries' instead of after them.
set(CMAKE_AUTOGEN_ORIGIN_DEPENDS OFF)
set(CMAKE_UNITY_BUILD_BATCH_SIZE ${ERP_UNITY_BATCH})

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

# Precompiled headers: the standard, GoogleTest and Qt headers that nearly
# every file of a target includes are parsed once per target instead of once
# per file, which takes a good part off a cold build (the test build compiles
# the core, the gui and some sixty test files; CI builds the core four times).
#
# TAVRIN_PCH=OFF builds without them. The ThreadSanitizer build does, so that
# a file which leaves out an include it needs still fails to compile somewhere.
option(TAVRIN_PCH "Precompile the common standard, GoogleTest and Qt headers" ON)

set(tavrin_pch_std
    <algorithm> <array> <chrono> <cstddef> <cstdint> <filesystem> <functional> <map>
    <memory> <optional> <set> <string> <string_view> <utility> <vector>)
set(tavrin_pch_gtest <gtest/gtest.h>)
set(tavrin_pch_qt
    <QAction> <QApplication> <QDialog> <QHBoxLayout> <QHeaderView> <QLabel> <QLineEdit>
    <QPainter> <QPushButton> <QString> <QTableWidget> <QTreeView> <QVBoxLayout> <QWidget>)

# tavrin_precompile(target [header...]): the standard headers and the given
# ones, for this target's own files.
function(tavrin_precompile target)
    if(TAVRIN_PCH)
        target_precompile_headers(${target} PRIVATE ${tavrin_pch_std} ${ARGN})
    endif()
endfunction()

# tavrin_precompile_like(target owner): the header set `owner` precompiled,
# used as is. Only for targets built with exactly the owner's options.
function(tavrin_precompile_like target owner)
    if(TAVRIN_PCH)
        target_precompile_headers(${target} REUSE_FROM ${owner})
    endif()
endfunction()

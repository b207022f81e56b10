# Build options shared by the scripts and CI: warnings as errors, the
# sanitizer build, light debug information and precompiled Qt headers.

option(VELMORA_WERROR "Treat the project's warnings as errors" OFF)
option(VELMORA_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(VELMORA_PCH "Precompile the Qt headers of each kind of library" ON)
option(VELMORA_UNITY "Compile each library's sources in batches of eight (unity build)" ON)
set(VELMORA_DEBUG_INFO "" CACHE STRING
  "Debug information: empty keeps the build type's, 0, 1 or 2 give -g0, -g1 or -g2")
set(VELMORA_TEST_OPTIMIZE "" CACHE STRING
  "Optimization of the tests' and benchmarks' own code: empty keeps the build type's, 0 to 3 give -O0 to -O3")
if(NOT VELMORA_TEST_OPTIMIZE MATCHES "^[0-3]?$")
  message(FATAL_ERROR "VELMORA_TEST_OPTIMIZE must be empty, 0, 1, 2 or 3")
endif()

# velmora_test_optimize(): called at the top of the tests' and the
# benchmarks' folders. Their own code is thin (the work is in the libraries,
# which keep the build type's optimization), yet optimizing the many test
# programs costs about a third of their compile time. Their precompiled
# headers are built in the same folders, so they match.
macro(velmora_test_optimize)
  if(NOT VELMORA_TEST_OPTIMIZE STREQUAL "")
    add_compile_options(-O${VELMORA_TEST_OPTIMIZE})
  endif()
endmacro()

# mold links the many test programs several times faster than ld.bfd; the
# build falls back to the default linker where it is not installed.
option(VELMORA_MOLD "Link with mold when it is installed" ON)
find_program(VELMORA_MOLD_PROGRAM mold)
if(VELMORA_MOLD AND VELMORA_MOLD_PROGRAM)
  add_link_options(-fuse-ld=mold)
endif()

add_compile_options(-Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
if(VELMORA_WERROR)
  add_compile_options(-Werror)
endif()
if(VELMORA_DEBUG_INFO MATCHES "^[0-3]$")
  # Comes after the build type's flags on the command line, so it wins over -g.
  add_compile_options(-g${VELMORA_DEBUG_INFO})
elseif(NOT VELMORA_DEBUG_INFO STREQUAL "")
  message(FATAL_ERROR "VELMORA_DEBUG_INFO must be empty, 0, 1, 2 or 3")
endif()
if(VELMORA_SANITIZE)
  # Undefined behaviour aborts like a memory error: a report that does not
  # fail the test would go unread.
  set(_velmora_sanitize -fsanitize=address,undefined -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
  add_compile_options(${_velmora_sanitize})
  add_link_options(${_velmora_sanitize})
  # The sanitizers' own advice, and a third off the compile time of -O2.
  add_compile_options(-O1)
endif()

# Precompiled headers. The header lists are given in angle brackets, so the
# generated cmake_pch.hxx holds no absolute path and ccache hits across
# clones (the scripts set CCACHE_BASEDIR to the source root).
set(VELMORA_PCH_CORE
  <QAbstractTableModel> <QByteArray> <QCoreApplication> <QDate> <QDateTime> <QDebug>
  <QDir> <QFile> <QFileInfo> <QHash> <QList> <QMap> <QObject> <QRegularExpression>
  <QSet> <QSqlDatabase> <QSqlDriver> <QSqlError> <QSqlQuery> <QSqlRecord> <QString>
  <QStringList> <QUuid> <QVariant> <functional> <memory> <vector>)
set(VELMORA_PCH_UI ${VELMORA_PCH_CORE}
  <QAction> <QApplication> <QCheckBox> <QComboBox> <QDialog> <QFrame> <QGridLayout>
  <QGroupBox> <QHBoxLayout> <QHeaderView> <QKeyEvent> <QLabel> <QLineEdit> <QMainWindow>
  <QMenu> <QPainter> <QPointer> <QPushButton> <QTableView> <QToolButton> <QVBoxLayout>
  <QWidget>)
set(VELMORA_PCH_TEST <QSignalSpy> <QTemporaryDir> <QTest>)

# velmora_pch(<target> <list variable>...): the target compiles its own
# precompiled header from the named header lists.
function(velmora_pch target)
  if(NOT VELMORA_PCH)
    return()
  endif()
  set(headers "")
  foreach(v IN LISTS ARGN)
    list(APPEND headers ${${v}})
  endforeach()
  list(REMOVE_DUPLICATES headers)
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# velmora_reuse_pch(<target> <from>): the target uses the precompiled header
# of <from>, which links the same Qt modules (so the same Qt_*_LIB macros).
function(velmora_reuse_pch target from)
  if(VELMORA_PCH)
    set_target_properties(${target} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM ${from})
  endif()
endfunction()

# velmora_sanitize_set(<target>): the target is part of what the sanitizer
# build of scripts/test builds when it covers only the libraries without
# windows (the target velmora_sanitize_set).
function(velmora_sanitize_set target)
  set_property(GLOBAL APPEND PROPERTY VELMORA_SANITIZE_TARGETS ${target})
endfunction()

# velmora_classify_test(<test>): called at the end of the test's folder, once
# its links are known. A test that reaches no window library gets the label
# "nogui", joins the sanitizer set and reuses the core test header; the others
# reuse the window test header and run under the watchdog
# (tests/support/Watchdog.h).
function(velmora_classify_test t)
  _velmora_reaches_gui(${t} hit)
  if(hit)
    # Window tests run under the watchdog and may drive windows as a clerk.
    if(TARGET velmora_testui)
      target_link_libraries(${t} PRIVATE velmora_watchdog_start velmora_testui)
    endif()
    if(TARGET velmora_pch_test_ui)
      velmora_reuse_pch(${t} velmora_pch_test_ui)
    endif()
  else()
    set_property(TEST ${t} APPEND PROPERTY LABELS nogui)
    velmora_sanitize_set(${t})
    velmora_reuse_pch(${t} velmora_testsupport)
  endif()
endfunction()

function(_velmora_finish_sanitize_set)
  get_property(targets GLOBAL PROPERTY VELMORA_SANITIZE_TARGETS)
  add_custom_target(velmora_sanitize_set)
  add_dependencies(velmora_sanitize_set ${targets} velmora_share)
  if(TARGET velmora_configs)
    add_dependencies(velmora_sanitize_set velmora_configs)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _velmora_finish_sanitize_set)

# AUTOMOC compiles one mocs_compilation.cpp per target. Where no header of
# the target declares a Q_OBJECT (every test and benchmark includes its own
# .moc), that file is empty, yet it would load the target's precompiled
# header, which alone costs seconds; those files build without it. The same
# walk over the targets turns on the libraries' unity builds.
function(_velmora_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _velmora_targets_below(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# A library's sources share most of their headers: compiled eight to a unit,
# each header is read once per unit instead of once per file. The units
# include their sources by paths relative to themselves (CMake's own unity
# files name them by absolute paths), so that ccache serves a unit compiled
# in one clone to every other clone.
function(_velmora_unity t)
  get_target_property(srcdir ${t} SOURCE_DIR)
  get_target_property(bindir ${t} BINARY_DIR)
  get_target_property(sources ${t} SOURCES)
  set(unitdir ${bindir}/${t}_unity)
  set(batch "")
  set(units "")
  set(n 0)
  list(LENGTH sources count)
  set(i 0)
  foreach(s IN LISTS sources)
    math(EXPR i "${i} + 1")
    get_filename_component(abs "${s}" ABSOLUTE BASE_DIR "${srcdir}")
    string(FIND "${abs}" "${CMAKE_SOURCE_DIR}/" at)
    if(abs MATCHES "\\.cpp$" AND at EQUAL 0)
      file(RELATIVE_PATH rel ${unitdir} ${abs})
      string(APPEND batch "#include \"${rel}\"\n")
      set_source_files_properties(${abs} TARGET_DIRECTORY ${t} PROPERTIES HEADER_FILE_ONLY ON)
      math(EXPR n "${n} + 1")
    endif()
    if(n EQUAL 8 OR (i EQUAL count AND n GREATER 0))
      list(LENGTH units u)
      set(unit ${unitdir}/unit_${u}.cpp)
      file(CONFIGURE OUTPUT ${unit} CONTENT "// Generated by CMake: these sources as one unit.\n${batch}")
      list(APPEND units ${unit})
      set(batch "")
      set(n 0)
    endif()
  endforeach()
  if(units)
    target_sources(${t} PRIVATE ${units})
  endif()
endfunction()

# moc runs through cmake/moc-project-only.sh, which leaves the system's
# folders off its include path (see there).
option(VELMORA_MOC_PROJECT_ONLY "Let moc read only the project's own headers" ON)
set(_velmora_moc_wrapper_in ${CMAKE_CURRENT_LIST_DIR}/moc-project-only.sh.in)

function(_velmora_finish_targets)
  set(moc_wrapper "")
  if(VELMORA_MOC_PROJECT_ONLY AND TARGET Qt6::moc)
    get_target_property(VELMORA_QT_MOC Qt6::moc IMPORTED_LOCATION)
    set(moc_wrapper ${CMAKE_BINARY_DIR}/velmora-moc)
    configure_file(${_velmora_moc_wrapper_in} ${moc_wrapper} @ONLY
      FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
      WORLD_READ WORLD_EXECUTE)
  endif()
  _velmora_targets_below(${CMAKE_SOURCE_DIR} targets)
  foreach(t IN LISTS targets)
    get_target_property(automoc ${t} AUTOMOC)
    get_target_property(type ${t} TYPE)
    if(VELMORA_UNITY AND type MATCHES "^(STATIC|SHARED|OBJECT)_LIBRARY$")
      _velmora_unity(${t})
    endif()
    if(automoc AND moc_wrapper)
      set_target_properties(${t} PROPERTIES AUTOMOC_EXECUTABLE ${moc_wrapper})
    endif()
    if(NOT VELMORA_PCH)
      continue()
    endif()
    if(NOT automoc OR type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(srcdir ${t} SOURCE_DIR)
    get_target_property(sources ${t} SOURCES)
    set(declares FALSE)
    foreach(s IN LISTS sources)
      get_filename_component(s "${s}" ABSOLUTE BASE_DIR "${srcdir}")
      get_filename_component(ext "${s}" LAST_EXT)
      if(ext MATCHES "^\\.(h|hpp)$")
        set(header "${s}")
      else()
        get_filename_component(stem "${s}" NAME_WLE)
        get_filename_component(where "${s}" DIRECTORY)
        set(header "${where}/${stem}.h")
      endif()
      if(EXISTS "${header}")
        file(STRINGS "${header}" hits REGEX "Q_(OBJECT|GADGET|NAMESPACE)")
        if(hits)
          set(declares TRUE)
          break()
        endif()
      endif()
    endforeach()
    if(NOT declares)
      get_target_property(bindir ${t} BINARY_DIR)
      set_source_files_properties(${bindir}/${t}_autogen/mocs_compilation.cpp
        TARGET_DIRECTORY ${t} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _velmora_finish_targets)

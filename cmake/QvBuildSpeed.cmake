# Build speed, applied once every target exists (the end of the top CMakeLists.txt): the build
# and the tests must fit two cores. The figures behind these choices are in bench/build/README.md.

# The linker: gold links libzelvik.so in 2.4 s of processor time against 3.4 s for the default
# ld.bfd, and there are a hundred test programs to link. (lld takes 1.4 s but takes archive
# members in any order: a test's archive then supplies a string function to libgtest.a instead of
# libstdc++.so and drags in code the test does not link.) Set before any target.
# With clang's AddressSanitizer, gold spent over 15 minutes linking libzelvik.so (lld: 2.6 s), so
# clang builds link with lld.
include(CheckLinkerFlag)
include(QvHeaderCheck)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  check_linker_flag(CXX -fuse-ld=lld QV_HAVE_LLD)
  if(QV_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
else()
  check_linker_flag(CXX -fuse-ld=gold QV_HAVE_GOLD)
  if(QV_HAVE_GOLD)
    add_link_options(-fuse-ld=gold)
  endif()
endif()

# g++'s garbage collector starts at 128 MB of heap and runs again each time the heap has doubled:
# a test batch or a heavy library batch (0.4-2 GB) spent 7-16 % of its processor time collecting.
# From 1 GB, and at three times what the last collection kept, most files are never collected;
# the code is the same byte for byte, and a compile takes about a third more memory at its peak
# (the largest 2.1 -> 2.7 GB). Off by default, since machines that run several builds at once are
# short of memory already; ON where each job has 3 GB. The clang launcher of the header check
# drops the flags.
option(QV_GCC_LATE_COLLECTION "g++ collects its garbage from 1 GB of heap on" OFF)
if(QV_GCC_LATE_COLLECTION)
  add_compile_options($<$<CXX_COMPILER_ID:GNU>:--param=ggc-min-heapsize=1048576>
                      $<$<CXX_COMPILER_ID:GNU>:--param=ggc-min-expand=200>)
endif()

# Sixteen files a batch rather than eight: the batch parses the headers once and instantiates and
# optimises the shared templates (JSON, Qt containers, coroutines) once; five libraries took 35 %
# less processor time. Names in anonymous namespaces must differ between the files of a library.
set(QV_LIBRARY_BATCH 16)

# Generated sources: every file of zelvik/gen and core_api/modules parses the same codec, operation
# descriptors and dispatcher templates and adds little of its own, so they compile in batches.
function(qv_unity_build target batch)
  if(TARGET ${target})
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE ${batch})
  endif()
endfunction()

# Precompiled headers for a library whose files all include the same heavy headers.
function(qv_precompile target)
  if(TARGET ${target})
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()

# Whether the sources of a target (and the headers of the same name beside them, which AUTOMOC also
# reads) declare a Qt meta-object. AUTOMOC costs a generator step and a compiled file per target,
# about a hundred in all, and most of them (the whole core, most tests) have nothing to moc.
function(qv_needs_moc target out)
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  set(needs OFF)
  foreach(source IN LISTS sources)
    if(source MATCHES "\\$<")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} OUTPUT_VARIABLE path)
    cmake_path(REPLACE_EXTENSION path LAST_ONLY ".h" OUTPUT_VARIABLE header)
    foreach(file ${path} ${header})
      if(EXISTS ${file})
        file(STRINGS ${file} hits REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|\\.moc\"|moc_")
        if(hits)
          set(needs ON)
          break()
        endif()
      endif()
    endforeach()
    if(needs)
      break()
    endif()
  endforeach()
  set(${out} ${needs} PARENT_SCOPE)
endfunction()

# Whether a target's compile sees Qt Widgets: it links Qt6::Widgets, or a library of the tree that
# passes it on (through its interface, not as a link-only item).
function(qv_sees_widgets target interface out)
  get_property(known GLOBAL PROPERTY QV_SEES_WIDGETS_${target}_${interface} SET)
  if(known)
    get_property(seen GLOBAL PROPERTY QV_SEES_WIDGETS_${target}_${interface})
    set(${out} ${seen} PARENT_SCOPE)
    return()
  endif()
  set_property(GLOBAL PROPERTY QV_SEES_WIDGETS_${target}_${interface} OFF)
  get_target_property(type ${target} TYPE)
  set(libs)
  get_target_property(more ${target} INTERFACE_LINK_LIBRARIES)
  if(more)
    list(APPEND libs ${more})
  endif()
  if(NOT interface AND NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(more ${target} LINK_LIBRARIES)
    if(more)
      list(APPEND libs ${more})
    endif()
  endif()
  set(seen OFF)
  foreach(lib IN LISTS libs)
    if(lib MATCHES "^Qt6?::Widgets$")
      set(seen ON)
      break()
    endif()
    if(lib MATCHES "\\$<" OR NOT TARGET ${lib})
      continue()
    endif()
    get_target_property(imported ${lib} IMPORTED)
    if(imported)
      continue()
    endif()
    qv_sees_widgets(${lib} ON seen)
    if(seen)
      break()
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY QV_SEES_WIDGETS_${target}_${interface} ${seen})
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# One precompiled header of Qt Widgets, QCoro and the standard library for every library and
# program of g++'s build whose files see Qt Widgets, instead of each batch parsing them again:
# 0.79 of the processor time of eight such steps, about 1.8 s a step. It is built by a small
# target of its own that links only what all of them link, Qt Widgets: g++ refuses a precompiled
# header built with a macro the command line does not define (`QT_SVG_LIB`), and one built
# without a macro the command line defines where the header tests it. A target with a
# precompiled header of its own keeps it; files their folder keeps out of the batches, or with
# compile options of their own, go without. Not for the test executables: without QtTest (which
# tests `QT_NETWORK_LIB` and `QT_TESTCASE_BUILDDIR`, set for some of them only) a header of
# GoogleTest, Qt and the standard library saved their batches 1.5 %. Not for clang, which refuses
# the header wherever a macro of the command line differs.
function(qv_share_precompiled_widgets targets)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR NOT TARGET Qt6::Widgets)
    return()
  endif()
  set(source ${CMAKE_BINARY_DIR}/qv_precompiled.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// Builds the shared precompiled header (cmake/QvBuildSpeed.cmake).\n")
  add_library(qv_precompiled_widgets OBJECT ${source})
  target_link_libraries(qv_precompiled_widgets PRIVATE Qt6::Widgets QCoro6::Core)
  target_precompile_headers(qv_precompiled_widgets PRIVATE <QPointer> <QObject> <QWidget> <QString> <QStringList>
    <QTimer> <QRegularExpression> <QDebug> <QSet> <QHash> <QDateTime> <QVariant> <QApplication> <QLabel>
    <QLineEdit> <QVBoxLayout> <qcoro/qcorotask.h> <qcoro/qcorosignal.h> <optional> <functional> <vector>
    <memory> <string> <map> <algorithm> <chrono> <QPainter> <QPainterPath> <QHBoxLayout>
    <QBoxLayout> <QScrollArea> <QScrollBar> <QMouseEvent> <QKeyEvent> <QEvent> <QColor> <QGuiApplication>
    <QVariantAnimation> <QMenu> <QLocale> <QAbstractButton> <QPushButton> <cmath> <cstdint> <utility>)
  set_target_properties(qv_precompiled_widgets PROPERTIES AUTOMOC OFF UNITY_BUILD OFF)
  foreach(target IN LISTS targets)
    get_target_property(own ${target} PRECOMPILE_HEADERS)
    get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    get_target_property(program_of ${target} QV_TEST_GROUP)
    if(own OR reused OR program_of OR NOT sources OR target MATCHES "^qv_tests_"
       OR dir MATCHES "^${CMAKE_SOURCE_DIR}/fuzz(/|$)")
      continue()
    endif()
    qv_sees_widgets(${target} OFF seen)
    if(NOT seen)
      continue()
    endif()
    set(c_files OFF)
    foreach(file IN LISTS sources)
      if(file MATCHES "\\.c$")
        set(c_files ON)
      endif()
    endforeach()
    if(c_files)
      continue()
    endif()
    target_precompile_headers(${target} REUSE_FROM qv_precompiled_widgets)
    # A header g++ cannot use is parsed as text instead: slower, not wrong.
    target_compile_options(${target} PRIVATE -Wno-error=invalid-pch)
    foreach(file IN LISTS sources)
      if(file MATCHES "\\$<")
        continue()
      endif()
      # Kept out of the batches by its folder, it has a reason (such as glib's headers before
      # Qt's, which takes `signals` as a keyword); own compile options would refuse the header.
      cmake_path(ABSOLUTE_PATH file BASE_DIRECTORY ${dir})
      get_source_file_property(options ${file} DIRECTORY ${dir} COMPILE_OPTIONS)
      get_source_file_property(apart ${file} DIRECTORY ${dir} SKIP_UNITY_BUILD_INCLUSION)
      if(options OR apart)
        set_property(SOURCE ${file} DIRECTORY ${dir} PROPERTY SKIP_PRECOMPILE_HEADERS ON)
      endif()
    endforeach()
  endforeach()
endfunction()

function(qv_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(children DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(child IN LISTS children)
    qv_targets_below(${child} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(qv_speed_up_build)
  # The shared test executables first: they are targets like the others below.
  qv_finish_tests()
  qv_targets_below(${CMAKE_SOURCE_DIR} all_targets)
  # Only targets that compile something.
  set(targets)
  foreach(target IN LISTS all_targets)
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY" AND NOT type STREQUAL "UTILITY")
      list(APPEND targets ${target})
    endif()
  endforeach()
  foreach(target IN LISTS targets)
    get_target_property(automoc ${target} AUTOMOC)
    if(automoc)
      qv_needs_moc(${target} needs)
      if(NOT needs)
        set_target_properties(${target} PROPERTIES AUTOMOC OFF)
      endif()
    endif()
  endforeach()

  qv_precompile(qv_data <QObject> <QString> <QStringList> <QHash> <QSet> <QDateTime> <QTimer> <QPointer>
                <QRegularExpression> <QDebug> <qcoro/qcorotask.h> <nlohmann/json.hpp> <functional> <optional>
                <vector> <memory> <string> <algorithm>)
  # Before the batches below are chosen: a file its folder keeps out of the batches keeps out of
  # the shared header too.
  qv_share_precompiled_widgets("${targets}")

  # Every library and program of the tree compiles in unity batches of 16 unless QV_UNITY_OPT_OUT
  # names it: each file spends most of its time parsing the same Qt, libssh, sodium, JSON and
  # descriptor headers before a line of its own (about 5 s of processor time for a widget file), so
  # a batch parses them once for sixteen files and a new area's library costs its lines, not its
  # files. Names in anonymous namespaces must therefore differ between the files of a library.
  # Left out of the batches, file by file:
  # - the text tables (*Texts.cpp: each names its rows `rows`);
  # - the core's files that register operations (zelvik/**/*Ops*.cpp: each names its descriptor
  #   namespace `ops` or `op`, and they are the heaviest files anyway);
  # - QV_OWN_BATCH_FILES, a helper's name shared with another file of their library;
  # - files with compile options of their own (CMake never batches those).
  # The test programs' shared executables are batched by qv_finish_tests, which knows their names.
  # The fuzzers (fuzz/) compile file by file: each compiles a few of the core's files again with
  # coverage, built only by the fuzzing build.
  # A target sets UNITY_BUILD itself to choose another batch size.
  # No whole target is left out at present.
  set(QV_UNITY_OPT_OUT)
  set(QV_OWN_BATCH_FILES LaunchSplash.cpp CT.cpp FolderActions.cpp FolderPage.cpp)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(group ${target} QV_TEST_GROUP)
    get_target_property(imported ${target} IMPORTED)
    get_target_property(unity ${target} UNITY_BUILD)
    if(imported OR group OR target IN_LIST QV_UNITY_OPT_OUT OR target MATCHES "^qv_tests_"
       OR NOT type MATCHES "STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE"
       OR NOT dir MATCHES "^${CMAKE_SOURCE_DIR}/" OR dir MATCHES "^${CMAKE_SOURCE_DIR}/fuzz(/|$)")
      continue()
    endif()
    # A target's own choice (UNITY_BUILD set by its folder, on or off) stands.
    get_property(chosen TARGET ${target} PROPERTY UNITY_BUILD SET)
    if(NOT chosen)
      qv_unity_build(${target} ${QV_LIBRARY_BATCH})
    endif()
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
      if(source MATCHES "\\$<")
        continue()
      endif()
      cmake_path(GET source FILENAME name)
      if(source MATCHES "Texts\\.cpp$" OR name IN_LIST QV_OWN_BATCH_FILES
         OR (dir MATCHES "^${CMAKE_SOURCE_DIR}/zelvik/." AND source MATCHES "Ops[A-Za-z0-9]*\\.cpp$"))
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir})
        set_property(SOURCE ${source} DIRECTORY ${dir} PROPERTY SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endforeach()

  # The moc output of a batched target compiles inside its last batch rather than as a file of its
  # own: mocs_compilation.cpp parsed the Qt headers and every moc'ed header once more for a few
  # hundred lines of its own. A file beside the target's sources includes it (written only when it
  # changes, so a new configure does not rebuild the batch).
  foreach(target IN LISTS targets)
    get_target_property(automoc ${target} AUTOMOC)
    get_target_property(unity ${target} UNITY_BUILD)
    if(NOT automoc OR NOT unity)
      continue()
    endif()
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(bin ${target} BINARY_DIR)
    get_target_property(autogen ${target} AUTOGEN_BUILD_DIR)
    if(NOT autogen)
      set(autogen ${bin}/${target}_autogen)
    endif()
    set(mocs ${autogen}/mocs_compilation.cpp)
    set(wrapper ${bin}/${target}_mocs_in_batch.cpp)
    file(CONFIGURE OUTPUT ${wrapper} CONTENT "#include \"${mocs}\"\n")
    target_sources(${target} PRIVATE ${wrapper})
    set_property(SOURCE ${mocs} DIRECTORY ${dir} PROPERTY HEADER_FILE_ONLY ON)
  endforeach()


  # Every header alone. Its test builds the check (about as much processor time as a tenth of the
  # build; see bench/build/README.md); the core-only builds leave it to the main build.
  if(NOT QV_CORE_ONLY)
    qv_add_header_check("${targets}")
    # Two compilers at once unless QV_HEADER_CHECK_JOBS says otherwise: the test runs beside
    # others, and ninja's own choice (all cores and more) would crowd them out.
    add_test(NAME header_check COMMAND sh -c [[exec "$0" --build "$1" --target qv_header_check -j "${QV_HEADER_CHECK_JOBS:-2}"]]
      ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR})
    set_tests_properties(header_check PROPERTIES COST 200 TIMEOUT 3000)
  endif()
endfunction()

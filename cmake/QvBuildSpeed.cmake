# Build speed, applied once every target exists (the end of the top CMakeLists.txt): the build
# and the tests must fit two cores. The figures behind these choices are in docs/architecture.md
# ("Build and test time").

# The linker: gold links libzelvik.so in 2.4 s of processor time against 3.4 s for the default
# ld.bfd, and there are a hundred test programs to link. (lld takes 1.4 s but takes archive
# members in any order: a test's archive then supplies a string function to libgtest.a instead of
# libstdc++.so and drags in code the test does not link.) Set before any target.
# With clang's AddressSanitizer, gold spent over 15 minutes linking libzelvik.so (lld: 2.6 s), so
# clang builds link with lld.
include(CheckLinkerFlag)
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

  # The core's area libraries in batches as well. Their files parse the same libssh, sodium, SQLite
  # and descriptor headers; the sanitizer build compiles them unoptimised, where parsing is most of
  # the time. The files that register operations (*Ops*.cpp) stay out: each names its descriptor
  # namespace `ops` or `op`, and they are the heaviest files anyway.
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(dir ${target} SOURCE_DIR)
    if(dir MATCHES "^${CMAKE_SOURCE_DIR}/zelvik/." AND type MATCHES "STATIC_LIBRARY|OBJECT_LIBRARY")
      qv_unity_build(${target} ${QV_LIBRARY_BATCH})
      get_target_property(sources ${target} SOURCES)
      foreach(source IN LISTS sources)
        if(source MATCHES "Ops[A-Za-z0-9]*\\.cpp$")
          cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir})
          set_property(SOURCE ${source} DIRECTORY ${dir} PROPERTY SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
      endforeach()
    endif()
  endforeach()
  qv_unity_build(zelvik 16)
  qv_unity_build(zelvik_declared 16)
  qv_unity_build(qv_core_api 16)
  # The widget libraries: each file spends most of its compile time parsing the same Qt Widgets
  # headers, so they compile in batches as well.
  foreach(target qv_app_kit qv_app_sessions qv_app_session_services qv_app_themes qv_host qv_mobile_kit
                 qv_mobile_shell qv_mobile_phone_shell qv_tablet qv_data)
    qv_unity_build(${target} ${QV_LIBRARY_BATCH})
  endforeach()
  # So do the app's area libraries: 124 files that each parsed the Qt Widgets headers, the app
  # controller and the app data again before a line of their own. Names in anonymous namespaces must
  # differ between the files of one of these libraries. The text tables (*Texts.cpp, each names its
  # rows `rows`) and the files in QV_OWN_BATCH_FILES (a helper's name shared with another file of
  # their library) compile alone. A library not listed here compiles file by file.
  set(QV_OWN_BATCH_FILES LaunchSplash.cpp CT.cpp FolderActions.cpp FolderPage.cpp)
  foreach(target qv_app_connections_connect qv_app_connections_history qv_app_connections_logins
                 qv_app_connections_tools qv_app_diagnostics qv_app_files_actions qv_app_files_page
                 qv_app_files_transfers qv_app_forms_desk qv_app_forms_edit qv_app_forms_fields qv_app_hosts_page
                 qv_app_hosts_tiles qv_app_keys qv_app_lock qv_app_shell_frame qv_app_shell_root qv_app_shell_settings
                 qv_app_vaults qv_app_workspace_panel qv_channels qv_data_account qv_data_connections
                 qv_data_containers qv_data_editor qv_data_files qv_data_keys qv_mobile_connections_connect
                 qv_mobile_connections_history qv_mobile_files_browse qv_mobile_files_sheets qv_mobile_files_transfers qv_mobile_forms_host qv_mobile_forms_pages
                 qv_mobile_hosts qv_mobile_sessions qv_sync_service qv_sync_store qv_terminal qv_terminal_session
                 qv_terminal_view)
    if(NOT TARGET ${target})
      continue()
    endif()
    qv_unity_build(${target} ${QV_LIBRARY_BATCH})
    get_target_property(sources ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
      cmake_path(GET source FILENAME name)
      if(source MATCHES "Texts\\.cpp$" OR name IN_LIST QV_OWN_BATCH_FILES)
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

  qv_precompile(qv_data <QObject> <QString> <QStringList> <QHash> <QSet> <QDateTime> <QTimer> <QPointer>
                <QRegularExpression> <QDebug> <qcoro/qcorotask.h> <nlohmann/json.hpp> <functional> <optional>
                <vector> <memory> <string> <algorithm>)
endfunction()

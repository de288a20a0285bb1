# Seconds the longer tests take (programs and journeys; from the test passes of a clean two-core
# run, build-test/ and build-asan/'s Testing/Temporary/CTestCostData.txt, rounded). CTest starts
# tests in order of falling cost, but a clean clone has no record of its own and starts them in the
# order they were added: a long test that starts late (the journeys come last) ends the stage alone
# while the other slots stand idle. A test missing here counts as short.
set(QV_TEST_COSTS
  journey_team 98 zelvik_keys_test 90 qv_e2e_test 86 qv_e2e_team_test 84 journey_send_copy 72
  data_share_real_test 71 qv_e2e_send_test 64 qv_sync_server_store_test 64 journey_desktop_agent 63
  journey_another_device 53 journey_key_to_server 51 journey_password_change 51
  journey_desktop_recording 50 app_password_prompts_live_test 48 qv_sync_server_test 47
  journey_app_lock 45 journey_desktop_tunnels 43 journey_phone_key_bar 42 journey_share_terminal 42
  app_first_start_test 41 journey_desktop_saved_commands 40 journey_second_device 39
  journey_server_down 38 data_vault_store_test 35 journey_desktop_quit_and_return 35
  journey_two_factor 35 app_account_flow_test 34 journey_desktop_typing_at_once 34
  journey_trash_restore 34 vault_recovery_server_test 34 zelvik_agent_server_test 33
  journey_desktop_containers 32 journey_phone_overview 31 journey_remembered_password 31
  include_layers 30 journey_phone_completion 30 mobile_terminal_panel_test 29 qv_e2e_enrol_test 29
  zelvik_ssh_session_test 29 data_cloud_live_test 28 journey_desktop_stats 28
  journey_phone_history 28 vault_account_server_test 27 journey_phone_long_name 26
  mobile_first_open_test 25 zelvik_recording_live_test 25 journey_phone_key_sign_in 24
  data_vault_real_test 23 journey_phone_ask 23 mobile_forms_host_test 23 journey_desktop_editor 22
  journey_signed_out_elsewhere 22 journey_tablet_split 22 mobile_account_page_test 22
  qv_sync_server_send_test 22 zelvik_vault_tests 22 app_lock_screen_test 21
  app_stats_panel_live_test 21 journey_phone_tunnel 21 journey_desktop_hidden_secrets 20
  journey_phone_files 19 app_lock_generator_test 18 app_shell_root_test 18 app_shell_windows_test 18
  journey_phone_vim_top 18 vault_operations_test 18 app_workspace_panel_test 17
  app_sessions_live_test 16 journey_feedback 16 mobile_terminal_settings_test 16
  app_containers_podman_live_test 15 app_hosts_tiles_test 15 journey_phone_connect 15
  app_workspace_tabs_test 14 mobile_terminal_moves_test 14 await_temporaries_check 13
  mobile_hosts_test 13 one_form_check 13 app_files_panel_test 12 app_forms_desk_test 12
  app_ssh_agent_test 12 l10n_tables_checked 12 app_containers_panel_live_test 11
  app_recordings_test 11 app_shell_frame_test 11 zelvik_probe_test 11 app_kit_test 10
  app_long_session_test 10 app_password_card_test 10 app_shell_settings_test 10
  mobile_connections_tab_test 10 mobile_terminal_page_test 10 qv_sync_server_enrol_test 10
  qv_sync_server_team_test 10 app_session_services_live_test 9 journey_own_server 9
  journey_sign_up 9 mobile_kit_test 9 mobile_account_sheets_test 8)

# Gives the test `name` its cost from QV_TEST_COSTS, if it has one there.
function(qv_test_cost name)
  list(FIND QV_TEST_COSTS ${name} at)
  if(at GREATER_EQUAL 0)
    math(EXPR at "${at} + 1")
    list(GET QV_TEST_COSTS ${at} cost)
    set_tests_properties(${name} PROPERTIES COST ${cost})
  endif()
endfunction()

# qv_add_test(NAME SOURCES a.cpp ... LIBS lib ... [ENV var=value ...] [LAUNCHER cmd args...] [TIMEOUT s]
# [LIVE]) adds one test program as one CTest test of that name. LIVE marks a program of the app or the
# terminal that runs real sessions through the real core library (sshd, shells, a vault): a build
# with QV_LIVE_TESTS_ONLY has only those (with QV_LIVE_WHOLE_APP=OFF, not those that link App). QT
# gives it a QApplication main from tests/support (link qv_test_qtmain); LAUNCHER runs it through a
# wrapper (for example tests/support/keyring/with-keyring.sh). GROUP puts the program into an
# executable of that name instead of its area's: for a program that cannot share one (a definition
# that another program's files define as well, a test environment that would change the other
# programs' runs).
#
# The programs of one area (the first folder under tests/) with the same main are compiled into
# one executable (qv_tests_<area>[_qt], see qv_finish_tests): each program used to parse
# GoogleTest, Qt and its libraries' headers once and link once, which was a third of the build.
# NAME stays a target of its own that holds the program's sources, definitions, include folders,
# libraries and dependencies (target_compile_definitions, target_sources and the like work on it
# as on an executable; it compiles nothing itself: build the shared executable, qv_tests_<area> or
# qv_tests_<area>_qt, to run its tests), and the CTest test NAME runs the
# shared executable with --qv-program=NAME, which selects exactly the tests defined in NAME's
# files. Names at file scope (anonymous namespaces, test suites and tests) must therefore differ
# between the files of one area, not only of one program.
function(qv_add_test name)
  cmake_parse_arguments(T "LIVE" "GROUP;TIMEOUT" "SOURCES;LIBS;ENV;LAUNCHER" ${ARGN})
  add_library(${name} OBJECT EXCLUDE_FROM_ALL ${T_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF UNITY_BUILD OFF)
  target_link_libraries(${name} PRIVATE ${T_LIBS})
  # Left out, the target stays (its folder still sets its definitions), but no executable holds
  # its files and no test runs it.
  if(QV_LIVE_TESTS_ONLY AND (NOT T_LIVE OR (NOT QV_LIVE_WHOLE_APP AND "App" IN_LIST T_LIBS)))
    return()
  endif()
  if(QV_TESTS_ELSEWHERE)
    file(STRINGS ${QV_TESTS_ELSEWHERE} elsewhere)
    if(name IN_LIST elsewhere)
      return()
    endif()
  endif()
  cmake_path(RELATIVE_PATH CMAKE_CURRENT_SOURCE_DIR BASE_DIRECTORY ${CMAKE_SOURCE_DIR}/tests OUTPUT_VARIABLE area)
  string(REGEX REPLACE "/.*" "" area "${area}")
  if(T_GROUP)
    set(group qv_tests_${T_GROUP})
  elseif("qv_test_qtmain" IN_LIST T_LIBS)
    set(group qv_tests_${area}_qt)
  else()
    set(group qv_tests_${area})
  endif()
  set_target_properties(${name} PROPERTIES QV_TEST_GROUP ${group})
  set_property(GLOBAL APPEND PROPERTY QV_TEST_PROGRAMS ${name})
  if(T_LAUNCHER)
    add_test(NAME ${name} COMMAND ${T_LAUNCHER} $<TARGET_FILE:${group}> --qv-program=${name})
  else()
    add_test(NAME ${name} COMMAND ${group} --qv-program=${name})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  # The label `live` selects the live programs (`ctest -L '^live$'`, the app's sanitizer stage).
  set(labels ${group})
  if(T_LIVE)
    list(APPEND labels live)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${labels}")
  qv_test_cost(${name})
  if(T_ENV)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${T_ENV}")
  endif()
  # In a g++ sanitizer build, the leak check is for the live programs of the areas, as before: the
  # others, and the live ones that link the whole app library, build widgets, dialogs and pages they
  # leave to the process's end, and ran under no sanitizer before. They keep every other check.
  if(QV_SANITIZE AND (NOT T_LIVE OR "App" IN_LIST T_LIBS) AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT_MODIFICATION
      "ASAN_OPTIONS=string_append::detect_leaks=0")
  endif()
endfunction()

# Files a batch of a shared test executable. At 16 rather than 12 (with the helpers that met by name
# renamed), the main build's test batches went from 34 to 28 and the sanitizer build's core tests
# from 6 to 5 batches.
set(QV_TEST_BATCH 16)
# See qv_test_file_names.
set(QV_TEST_UMBRELLA_NAMESPACES mobile)

# The names a test file defines at file scope, roughly: types, aliases, and functions and variables
# whose line starts at the first column (how this code base writes its helpers). Files whose names
# meet do not share a batch; a name found that is not one only keeps two files apart.
function(qv_test_file_names file out)
  file(STRINGS ${file} lines REGEX "^[A-Za-z_}]")
  set(names)
  # The named namespaces open at a line (from `namespace a::b {` to its `} // namespace`): a name
  # declared inside one meets only the same name in the same namespace. Anonymous namespaces add
  # nothing (all of them in one namespace of a batch are one).
  set(open)
  set(scope "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^namespace ([A-Za-z_:]*) *{$")
      set(name "${CMAKE_MATCH_1}")
      if(name STREQUAL "")
        set(name "-")
      endif()
      list(APPEND open "${name}")
    elseif(line MATCHES "^} *// *(anonymous )?namespace")
      if(open)
        list(POP_BACK open)
      endif()
    endif()
    set(scope "")
    foreach(part IN LISTS open)
      if(NOT part STREQUAL "-")
        string(APPEND scope "${part}::")
      endif()
    endforeach()
    string(REPLACE "::" "." scope "${scope}")
    if(line MATCHES "^(namespace|using namespace|return|template|TEST|TYPED_TEST|INSTANTIATE|REGISTER|MATCHER|ACTION|Q_|})")
      continue()
    endif()
    if(line MATCHES "^(class|struct|enum class|enum|union) ([A-Za-z_][A-Za-z0-9_]*)")
      list(APPEND names ${scope}${CMAKE_MATCH_2})
    elseif(line MATCHES "^using ([A-Za-z_][A-Za-z0-9_]*) =|^extern [^(\"]*[ *&]([A-Za-z_][A-Za-z0-9_]*);$")
      # An alias or an extern declaration may be repeated word for word in one scope (`using Json =
      # nlohmann::ordered_json;` in a dozen files): only another meaning of the name keeps files
      # apart (see qv_test_names_clash).
      set(name ${scope}${CMAKE_MATCH_1}${CMAKE_MATCH_2})
      string(REGEX REPLACE "[ \t]+" " " same "${line}")
      string(MD5 same "${same}")
      list(APPEND names "alias:${name}:${same}" "declared:${name}")
    elseif(line MATCHES "^[A-Za-z_][^=(;]*[ *&]([A-Za-z_][A-Za-z0-9_]*) ?[(={[;]")
      list(APPEND names ${scope}${CMAKE_MATCH_1})
    endif()
  endforeach()
  # A using-directive for a namespace with nested namespaces of the same names as top-level ones
  # makes those names ambiguous in the files after it: such a file shares batches only with files
  # that have the same directive.
  foreach(umbrella IN LISTS QV_TEST_UMBRELLA_NAMESPACES)
    file(STRINGS ${file} directive REGEX "^using namespace ${umbrella};")
    if(directive)
      list(APPEND names "using:${umbrella}")
    else()
      list(APPEND names "!using:${umbrella}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES names)
  set(${out} ${names} PARENT_SCOPE)
endfunction()

# Whether a file's names (qv_test_file_names) meet those of a batch: the same name, a using-directive
# against its absence, or an alias or extern declaration against another meaning of its name.
function(qv_test_names_clash names batch out)
  set(clash OFF)
  foreach(name IN LISTS names)
    if(name MATCHES "^declared:")
      continue()
    elseif(name MATCHES "^alias:([^:]+):")
      set(plain ${CMAKE_MATCH_1})
      if(plain IN_LIST batch OR ("declared:${plain}" IN_LIST batch AND NOT name IN_LIST batch))
        set(clash ON)
        break()
      endif()
      continue()
    endif()
    string(REGEX REPLACE "^!using:" "using:" opposite "${name}")
    if(opposite STREQUAL name)
      string(REGEX REPLACE "^using:" "!using:" opposite "${name}")
    endif()
    if(name MATCHES "using:")
      set(name ${opposite})
    endif()
    if(name IN_LIST batch OR "declared:${name}" IN_LIST batch)
      set(clash ON)
      break()
    endif()
  endforeach()
  set(${out} ${clash} PARENT_SCOPE)
endfunction()

function(qv_finish_tests)
  # Imported targets are seen only in the folder that found them and below: the executables are
  # made in the top folder.
  find_package(OpenSSL 3 QUIET)
  get_property(programs GLOBAL PROPERTY QV_TEST_PROGRAMS)
  set(groups)
  foreach(program IN LISTS programs)
    get_target_property(group ${program} QV_TEST_GROUP)
    if(NOT group IN_LIST groups)
      list(APPEND groups ${group})
      set(members_${group})
    endif()
    list(APPEND members_${group} ${program})
  endforeach()

  set(out ${CMAKE_BINARY_DIR}/tests/programs)
  foreach(group IN LISTS groups)
    set(libs)
    set(includes)
    set(depends)
    set(moc_sources)
    set(own_files)
    set(seen)
    set(table "")
    set(batch_total 0)
    set(batch_index 0)
    set(main qv_test_plainmain)
    foreach(program IN LISTS members_${group})
      get_target_property(dir ${program} SOURCE_DIR)
      get_target_property(sources ${program} SOURCES)
      get_target_property(defs ${program} COMPILE_DEFINITIONS)
      get_target_property(links ${program} LINK_LIBRARIES)
      get_target_property(dirs ${program} INCLUDE_DIRECTORIES)
      get_target_property(deps ${program} MANUALLY_ADDED_DEPENDENCIES)
      foreach(list links dirs deps defs)
        if(NOT ${list})
          set(${list})
        endif()
      endforeach()
      if("qv_test_qtmain" IN_LIST links)
        set(main qv_test_qtmain)
        list(REMOVE_ITEM links qv_test_qtmain)
      endif()
      list(APPEND libs ${links})
      list(APPEND includes ${dirs})
      list(APPEND depends ${deps})
      set(defines_on "")
      set(defines_off "")
      foreach(def IN LISTS defs)
        if(def MATCHES "^([A-Za-z_][A-Za-z0-9_]*)=(.*)$")
          string(APPEND defines_on "#define ${CMAKE_MATCH_1} ${CMAKE_MATCH_2}\n")
          string(APPEND defines_off "#undef ${CMAKE_MATCH_1}\n")
        else()
          string(APPEND defines_on "#define ${def} 1\n")
          string(APPEND defines_off "#undef ${def}\n")
        endif()
      endforeach()
      # The program's files to compile.
      set(files)
      foreach(source IN LISTS sources)
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} NORMALIZE)
        cmake_path(RELATIVE_PATH source BASE_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE relative)
        # Never compiled as the holder's own.
        set_property(SOURCE ${source} DIRECTORY ${dir} PROPERTY HEADER_FILE_ONLY ON)
        file(STRINGS ${source} moc_hits REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE")
        if(moc_hits AND NOT source IN_LIST moc_sources)
          list(APPEND moc_sources ${source})
        endif()
        if(NOT source MATCHES "\\.(cpp|cc|cxx)$")
          continue()
        endif()
        string(APPEND table "    \"${program}\", \"${relative}\",\n")
        if(source IN_LIST seen)
          continue()
        endif()
        list(APPEND seen ${source})
        get_source_file_property(options ${source} DIRECTORY ${dir} COMPILE_OPTIONS)
        if(options)
          # Own compile options: a file of its own, as a unity build would have it.
          set(own ${out}/${group}_own_${program}_${batch_index}.cpp)
          math(EXPR batch_index "${batch_index} + 1")
          file(GENERATE OUTPUT ${own} CONTENT "${defines_on}#include \"${relative}\"\n${defines_off}")
          set_property(SOURCE ${own} PROPERTY COMPILE_OPTIONS ${options})
          list(APPEND own_files ${own})
          continue()
        endif()
        list(APPEND files ${relative})
      endforeach()
      # Each file goes into the first batch that has room and none of its names.
      foreach(file IN LISTS files)
        qv_test_file_names(${CMAKE_SOURCE_DIR}/${file} names)
        set(placed -1)
        set(i 0)
        while(i LESS batch_total)
          if(batch_count_${i} LESS QV_TEST_BATCH)
            qv_test_names_clash("${names}" "${batch_names_${i}}" clash)
            if(NOT clash)
              set(placed ${i})
              break()
            endif()
          endif()
          math(EXPR i "${i} + 1")
        endwhile()
        if(placed EQUAL -1)
          set(placed ${batch_total})
          math(EXPR batch_total "${batch_total} + 1")
          set(batch_count_${placed} 0)
          set(batch_names_${placed})
          set(batch_text_${placed} "")
        endif()
        list(APPEND batch_names_${placed} ${names})
        string(APPEND batch_text_${placed} "${defines_on}#include \"${file}\"\n${defines_off}")
        math(EXPR batch_count_${placed} "${batch_count_${placed}} + 1")
      endforeach()
    endforeach()

    set(batch_files)
    set(i 0)
    while(i LESS batch_total)
      set(batch ${out}/${group}_batch_${i}.cpp)
      file(GENERATE OUTPUT ${batch} CONTENT "// Generated by qv_finish_tests (cmake/QvTesting.cmake).\n${batch_text_${i}}")
      list(APPEND batch_files ${batch})
      math(EXPR i "${i} + 1")
    endwhile()
    set(table_file ${out}/${group}_programs.cpp)
    file(CONFIGURE OUTPUT ${table_file} CONTENT "// Generated by qv_finish_tests (cmake/QvTesting.cmake): each test program's files.\n\
namespace qv::test {\nextern const char *const programFiles[];\nconst char *const programFiles[] = {\n${table}    nullptr};\n} // namespace qv::test\n")

    add_executable(${group} ${batch_files} ${own_files} ${table_file} ${moc_sources})
    set_source_files_properties(${moc_sources} PROPERTIES HEADER_FILE_ONLY ON)
    set_target_properties(${group} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    list(REMOVE_DUPLICATES includes)
    target_include_directories(${group} PRIVATE ${CMAKE_SOURCE_DIR} ${includes})
    # Every test runs with a home folder of its own (tests/support/home).
    target_link_libraries(${group} PRIVATE ${libs} ${main} GTest::gtest GTest::gmock qv_test_home_env)
    if(moc_sources)
      set_target_properties(${group} PROPERTIES AUTOMOC ON)
    else()
      set_target_properties(${group} PROPERTIES AUTOMOC OFF)
    endif()
    # Line tables are enough to read a failing test's backtrace; full debug info makes a test
    # file about a third slower to compile (-g against -g1). The test's own files compile
    # unoptimised: the code under test is in the libraries, built with the project's flags, and -O2
    # made a test file 50 % slower to compile (SessionsTest.cpp: 40 s against 26 s).
    target_compile_options(${group} PRIVATE $<$<CONFIG:RelWithDebInfo>:-O0 -g1>)
    # Under the sanitizers the libraries take both; a test's own files take AddressSanitizer and only
    # the checks of UndefinedBehaviorSanitizer that cost little to compile: all of them made a batch
    # 1.6 to 1.9 times as slow to compile (a batch of the core's tests 44-55 s against 28-32 s, the
    # codec's round trips 82 s against 50 s), these about 1.1 times (clang: 27 s against 24.5 s),
    # and the codec's templates the tests instantiate run under all of them in the fuzzers.
    if(QV_SANITIZE)
      target_compile_options(${group} PRIVATE -fno-sanitize=undefined)
      if(QV_SANITIZE_UNDEFINED)
        target_compile_options(${group} PRIVATE
          -fsanitize=signed-integer-overflow,shift,integer-divide-by-zero,unreachable,return,bool,enum,builtin)
      endif()
    endif()
    # Against another build's core library, this one builds none (see core_api/CMakeLists.txt).
    if(QV_CORE_LIBRARY_DIR)
      list(REMOVE_ITEM depends zelvik)
    endif()
    if(depends)
      list(REMOVE_DUPLICATES depends)
      add_dependencies(${group} ${depends})
    endif()
    # Meant to make a program's name build its executable; Ninja drops the order for a target that
    # compiles nothing, so build the executable itself.
    foreach(program IN LISTS members_${group})
      add_dependencies(${program} ${group})
    endforeach()
  endforeach()
  # Every test executable, for a build that wants only those (the app's sanitizer stage).
  add_custom_target(qv_test_executables)
  if(groups)
    add_dependencies(qv_test_executables ${groups})
  endif()
endfunction()

# Adds every direct subfolder of the current source folder that has a CMakeLists.txt, so that
# areas built side by side do not edit one shared list.
macro(qv_add_subfolders)
  file(GLOB _qv_children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _qv_children)
  foreach(_qv_child ${_qv_children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_qv_child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_qv_child}/CMakeLists.txt)
      add_subdirectory(${_qv_child})
    endif()
  endforeach()
endmacro()

# Every outside library comes from Debian's packages; ./run.sh and ./test.sh install them.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
pkg_check_modules(UTF8PROC REQUIRED IMPORTED_TARGET libutf8proc)
pkg_check_modules(LIBSSH REQUIRED IMPORTED_TARGET libssh)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
pkg_check_modules(VTERM IMPORTED_TARGET vterm)
find_package(nlohmann_json 3 REQUIRED)
if(QV_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()

if(NOT QV_CORE_ONLY)
  find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Svg SerialPort DBus Network Test Concurrent)
  find_package(QCoro6 REQUIRED COMPONENTS Core)
  qcoro_enable_coroutines()
  set(CMAKE_AUTOMOC ON)
  # moc without the compiler's predefined macros: with them it took two to three times as long per
  # header and wrote the same output for ours.
  set(CMAKE_AUTOMOC_COMPILER_PREDEFINES OFF)
endif()

#!/usr/bin/env bash
# The compiler launcher of the header check in a g++ build (cmake/QvHeaderCheck.cmake): runs the
# step's g++ command line with clang++ instead, only for syntax. A header's check ends with its
# parse: nothing is generated, and a clang precompiled header is loaded lazily (about 0.1 s of
# processor time against 0.6 s for g++'s), which was half of a header's time.
#   header-check-clang.sh CLANG++ G++ ARGS...
# The precompiled header itself is written where CMake expects g++'s (cmake_pch.hxx.gch): clang's
# driver finds it there for `-include cmake_pch.hxx`. The object of a checked header is left
# empty, so that ninja keeps its state as for any other object. A header's check goes through
# cmake/header-check-stamp.py, which skips it where a stamp says it passed on the same files.
set -euo pipefail
clang=$1
shift 2
args=()
object=
header=false
while [ $# -gt 0 ]; do
  case "$1" in
    # g++'s own switches (clang 14 has coroutines on in C++20 and none of these warnings, and its own
    # memory management).
    -fcoroutines | -Winvalid-pch | -Wno-subobject-linkage | -Wno-error=maybe-uninitialized | --param=ggc-*) ;;
    # Nothing is generated: the sanitizers' flags would only make a sanitized build's checks
    # differ from another build's.
    -fsanitize=* | -fno-sanitize=* | -fno-sanitize-recover=*) ;;
    -o)
      object=$2
      args+=("$1" "$2")
      shift
      ;;
    c++-header)
      header=true
      args+=("$1")
      ;;
    *) args+=("$1") ;;
  esac
  shift
done
if $header; then
  # The old one goes first: clang's driver would take it for the header it is built from. The
  # templates the header instantiates are instantiated once here, not in every check.
  rm -f "$object"
  exec "$clang" -fpch-instantiate-templates "${args[@]}"
fi
checked=()
skip=false
for arg in "${args[@]}"; do
  if $skip; then
    skip=false
  elif [ "$arg" = -o ]; then
    skip=true
  elif [ "$arg" != -c ]; then
    checked+=("$arg")
  fi
done
# The system's Python where there is one: a version manager's shim in PATH starts a dozen
# processes before Python does, more than a header's whole check when its stamp answers.
python=/usr/bin/python3
[ -x "$python" ] || python=python3
exec "$python" "${0%/*}"/header-check-stamp.py "$object" "$clang" -fsyntax-only "${checked[@]}"

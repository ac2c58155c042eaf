#!/usr/bin/env bash
# Compile-checks every Windows-only source (*_win.cpp) with mingw-w64: they
# use only the Win32 API and standard C++, so this catches their mistakes here.
set -euo pipefail
cd "$(dirname "$0")/.."
cxx=x86_64-w64-mingw32-g++
if ! command -v "$cxx" >/dev/null; then
  echo "check-win: $cxx not found (install g++-mingw-w64-x86-64-win32)" >&2
  exit 1
fi
status=0
while IFS= read -r f; do
  if "$cxx" -std=c++17 -fsyntax-only -Wall -Wextra -Werror -DUNICODE -D_UNICODE "$f"; then
    echo "check-win: ok $f"
  else
    status=1
  fi
done < <(find src -name '*_win.cpp' | sort)
exit $status

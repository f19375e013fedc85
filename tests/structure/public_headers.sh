#!/usr/bin/env bash
# A library's public headers (platform/<lib>/include/<lib>/) include only the platform's
# public headers (<shell/X.h>, <controls/X.h>, <forms/X.h>), Qt's and the system's: never
# an internal one under a library's private/, which callers cannot reach.
set -u
root=${1:?the repository top}
groups=$(cd "$root/platform" && ls -d */private/*/ | cut -d/ -f3 | sort -u | paste -sd'|')
status=0
for header in "$root"/platform/*/include/*/*.h; do
  while IFS= read -r line; do
    [[ $line =~ [\<\"]([^\>\"]+)[\>\"] ]] || continue
    name=${BASH_REMATCH[1]}
    fault=
    if [[ $line == *'"'* ]]; then
      fault="a quoted include (public headers name the platform's as <lib/X.h>)"
    elif [[ $name =~ ^(shell|controls|forms)/ ]]; then
      [ -f "$root/platform/${name%%/*}/include/$name" ] || fault="no such public header"
    elif [[ $name =~ ^($groups)/ ]]; then
      fault="an internal header"
    fi
    if [ -n "$fault" ]; then
      echo "${header#"$root"/}: includes $name: $fault"
      status=1
    fi
  done < <(grep -E '^[[:space:]]*#[[:space:]]*include' "$header")
done
[ $status -eq 0 ] && echo "every public header includes only public ones"
exit $status

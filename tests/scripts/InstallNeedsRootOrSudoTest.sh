#!/usr/bin/env bash
# Missing packages are installed as root, or through sudo for a user whose
# sudo lets them; apt-get is told to ask nothing, also through sudo (which
# drops the caller's environment). A user with no sudo (a Debian installed
# with a root password), or whose sudo is not set up for them, is told in
# the script's words what is needed and which packages are missing, and
# apt-get is never run.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT

# Stand-ins: dpkg finds every package missing (or none), id gives the user
# number, apt-get records its calls with the DEBIAN_FRONTEND it was given;
# sudo records its calls and, only when SUDO_SET_UP is yes (else it says
# what sudo says with no terminal), runs them with the caller's environment
# dropped, as sudo does. Nothing else is on the path.
mkdir "$dir/bin"
for tool in dirname cat env; do ln -s "$(command -v "$tool")" "$dir/bin/$tool"; done
printf '#!/bin/sh\n[ "$MISSING" = none ]\n' >"$dir/bin/dpkg"
printf '#!/bin/sh\necho "$UID_IS"\n' >"$dir/bin/id"
printf '#!/bin/sh\necho "apt-get $1 (DEBIAN_FRONTEND=$DEBIAN_FRONTEND)" >>"%s/calls"\n' "$dir" >"$dir/bin/apt-get"
cat >"$dir/sudo" <<END
#!/bin/sh
echo "sudo \$*" >>"$dir/calls"
[ "\$SUDO_SET_UP" = yes ] || { echo "sudo: a password is required" >&2; exit 1; }
case "\$1" in -n|-v) exit 0 ;; esac
exec env -u DEBIAN_FRONTEND "\$@"
END
chmod +x "$dir/bin/dpkg" "$dir/bin/id" "$dir/bin/apt-get" "$dir/sudo"

# case: user number, sudo on the path, sudo set up, packages missing, wanted
# status, wanted calls, what is said (parts, separated by ";")
while IFS='|' read -r name uid sudo setup missing status calls says; do
    rm -f "$dir/calls" "$dir/bin/sudo"
    [ "$sudo" = yes ] && ln -s "$dir/sudo" "$dir/bin/sudo"
    got=0
    # No terminal: sudo can ask no password here.
    out="$(env -i PATH="$dir/bin" UID_IS="$uid" MISSING="$missing" SUDO_SET_UP="$setup" "$BASH" -c \
        'source "$0/scripts/common.sh"; install_missing' "$ROOT" 2>&1 </dev/null)" || got=$?
    made="$( { tr "\n" ";" <"$dir/calls"; } 2>/dev/null || true)"
    [ "$got" = "$status" ] || { echo "$name: exit status $got, not $status: $out"; exit 1; }
    [[ "$made" == $calls ]] || { echo "$name: calls '$made', not '$calls'"; exit 1; }
    IFS=';' read -ra parts <<<"$says"
    for part in "${parts[@]}"; do
        grep -qF "$part" <<<"$out" || { echo "$name: '$part' is not said: $out"; exit 1; }
    done
    if [ "$status" != 0 ] && grep -qF "a password is required" <<<"$out"; then
        echo "$name: sudo's own words end the set-up: $out"
        exit 1
    fi
done <<'END'
root|0|no|no|all|0|apt-get update (DEBIAN_FRONTEND=noninteractive);apt-get install (DEBIAN_FRONTEND=noninteractive);|Installing: cmake g++
a user with sudo|1000|yes|yes|all|0|sudo -n true;sudo env DEBIAN_FRONTEND=noninteractive apt-get update;apt-get update (DEBIAN_FRONTEND=noninteractive);sudo env DEBIAN_FRONTEND=noninteractive apt-get install *;apt-get install (DEBIAN_FRONTEND=noninteractive);|Installing: cmake g++
a user whose sudo is not set up|1000|yes|no|all|1|sudo -n true;|needs root;sudo is not set up;no terminal;set up sudo;apt-get install cmake g++
a user without sudo|1000|no|no|all|1||needs root;no sudo here;set up sudo;apt-get install cmake g++
a user without sudo, nothing missing|1000|no|no|none|0||
END
echo "install_missing: root, sudo set up or not, and no sudo as designed"

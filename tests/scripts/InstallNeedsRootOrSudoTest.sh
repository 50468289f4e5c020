#!/usr/bin/env bash
# Missing packages are installed as root, or through sudo for a user whose
# sudo rule lets them run apt-get (every command, or apt-get alone, with or
# without leave to set variables); apt-get is told to ask nothing, through
# sudo where the rule lets a setting through (sudo drops the caller's
# environment), else by -y alone. A user with no sudo (a Debian installed
# with a root password), or whose sudo is not set up for apt-get, is told in
# the script's words what is needed and which packages are missing, and
# apt-get is never run.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT

# Stand-ins: dpkg finds every package missing (or none), id gives the user
# number, apt-get records its calls with the DEBIAN_FRONTEND it was given;
# sudo records its calls and acts as a sudoers rule named by SUDO_RULE does
# with no terminal: "all" (ALL, NOPASSWD), "apt-get" (NOPASSWD: apt-get
# alone), "apt-get setenv" (NOPASSWD: SETENV: apt-get alone), "apt-get
# password" (apt-get alone, with a password) and "none". A command the rule
# allows runs with the caller's environment dropped, as sudo does, and with
# the settings given before it where the rule lets them through. Nothing
# else is on the path.
mkdir "$dir/bin"
for tool in dirname cat env true; do ln -s "$(type -P "$tool")" "$dir/bin/$tool"; done
printf '#!/bin/sh\n[ "$MISSING" = none ]\n' >"$dir/bin/dpkg"
printf '#!/bin/sh\necho "$UID_IS"\n' >"$dir/bin/id"
printf '#!/bin/sh\necho "apt-get $* (DEBIAN_FRONTEND=$DEBIAN_FRONTEND)" >>"%s/calls"\n' "$dir" >"$dir/bin/apt-get"
cat >"$dir/sudo" <<END
#!/bin/bash
echo "sudo \$*" >>"$dir/calls"
validate=no
while [ \$# -gt 0 ]; do
    case "\$1" in
    -n) shift ;;
    -v) validate=yes; shift ;;
    -*) echo "sudo: option \$1 is not known to this stand-in" >&2; exit 1 ;;
    *) break ;;
    esac
done
case "\$SUDO_RULE" in
all | apt-get | "apt-get setenv") ;;
*) echo "sudo: a password is required" >&2; exit 1 ;;
esac
[ "\$validate" = yes ] && exit 0
sets=()
while [[ "\${1:-}" == *=* ]]; do sets+=("\$1"); shift; done
if [ "\$SUDO_RULE" != all ] && [ "\${1:-}" != apt-get ]; then
    echo "Sorry, user u is not allowed to execute '\$*' as root." >&2
    exit 1
fi
if [ \${#sets[@]} -gt 0 ] && [ "\$SUDO_RULE" = apt-get ]; then
    echo "sudo: sorry, you are not allowed to set the following environment variables: \${sets[*]%%=*}" >&2
    exit 1
fi
exec env -u DEBIAN_FRONTEND "\${sets[@]}" "\$@"
END
chmod +x "$dir/bin/dpkg" "$dir/bin/id" "$dir/bin/apt-get" "$dir/sudo"

# case: user number, sudo on the path, its rule, packages missing, wanted
# status, wanted calls (a pattern), what is said (parts, separated by ";")
asked='sudo -n apt-get --version;apt-get --version (DEBIAN_FRONTEND=);sudo -n DEBIAN_FRONTEND=noninteractive apt-get --version;'
while IFS='|' read -r name uid sudo rule missing status calls says; do
    rm -f "$dir/calls" "$dir/bin/sudo"
    [ "$sudo" = yes ] && ln -s "$dir/sudo" "$dir/bin/sudo"
    calls="${calls//ASKED/$asked}"
    got=0
    # No terminal: sudo can ask no password here.
    out="$(env -i PATH="$dir/bin" UID_IS="$uid" MISSING="$missing" SUDO_RULE="$rule" "$BASH" -c \
        'source "$0/scripts/common.sh"; install_missing' "$ROOT" 2>&1 </dev/null)" || got=$?
    made="$( { tr "\n" ";" <"$dir/calls"; } 2>/dev/null || true)"
    [ "$got" = "$status" ] || { echo "$name: exit status $got, not $status: $out"; exit 1; }
    [[ "$made" == $calls ]] || { echo "$name: calls '$made', not '$calls'"; exit 1; }
    IFS=';' read -ra parts <<<"$says"
    for part in "${parts[@]}"; do
        grep -qF "$part" <<<"$out" || { echo "$name: '$part' is not said: $out"; exit 1; }
    done
    if [ "$status" != 0 ] && grep -qE "a password is required|not allowed" <<<"$out"; then
        echo "$name: sudo's own words end the set-up: $out"
        exit 1
    fi
done <<'END'
root|0|no|none|all|0|apt-get update (DEBIAN_FRONTEND=noninteractive);apt-get install -y --no-install-recommends cmake * (DEBIAN_FRONTEND=noninteractive);|Installing: cmake g++
a user whose sudo allows all|1000|yes|all|all|0|ASKEDapt-get --version (DEBIAN_FRONTEND=noninteractive);sudo DEBIAN_FRONTEND=noninteractive apt-get update;apt-get update (DEBIAN_FRONTEND=noninteractive);sudo DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends *;apt-get install -y --no-install-recommends cmake * (DEBIAN_FRONTEND=noninteractive);|Installing: cmake g++
a user whose sudo allows apt-get alone|1000|yes|apt-get|all|0|ASKEDsudo apt-get update;apt-get update (DEBIAN_FRONTEND=);sudo apt-get install -y --no-install-recommends *;apt-get install -y --no-install-recommends cmake * (DEBIAN_FRONTEND=);|Installing: cmake g++
a user whose sudo allows apt-get alone with SETENV|1000|yes|apt-get setenv|all|0|ASKEDapt-get --version (DEBIAN_FRONTEND=noninteractive);sudo DEBIAN_FRONTEND=noninteractive apt-get update;apt-get update (DEBIAN_FRONTEND=noninteractive);sudo DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends *;apt-get install -y --no-install-recommends cmake * (DEBIAN_FRONTEND=noninteractive);|Installing: cmake g++
a user whose sudo asks a password for apt-get|1000|yes|apt-get password|all|1|sudo -n apt-get --version;|needs root;sudo is not set up;no terminal;set up sudo;apt-get install cmake g++
a user whose sudo is not set up|1000|yes|none|all|1|sudo -n apt-get --version;|needs root;sudo is not set up;no terminal;set up sudo;apt-get install cmake g++
a user without sudo|1000|no|none|all|1||needs root;no sudo here;set up sudo;apt-get install cmake g++
a user without sudo, nothing missing|1000|no|none|none|0||
END
echo "install_missing: root, sudo rules for every command, apt-get alone with and without SETENV, none, and no sudo as designed"

#!/usr/bin/env bash
# The widget-free core owns each file's view object (FileRecord::WavBox) but
# never calls it: the view hears of every change through the file events. A
# core source that reaches through the record's view object, or holds it by
# pointer or reference, is named here.
set -euo pipefail
cd "$(dirname "$0")/../.."
shopt -s nullglob
calls="$(grep -nE 'WavBox(\.get\(\))?->|\*[[:space:]]*WavBox\b|IKvWavBox[[:space:]]*[*&]' \
    app/*.cpp app/*.h storage/*.cpp storage/*.h dsp/*.cpp dsp/*.h formats/*.cpp formats/*.h \
    bookmarks/core/* edit/core/* || true)"
if [ -n "$calls" ]; then
    echo "the core calls a file's view object:"
    echo "$calls"
    exit 1
fi

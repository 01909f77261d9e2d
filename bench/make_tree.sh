#!/usr/bin/env bash
# Makes a benchmark tree below DIR: FOLDERS folders of FILES empty files each (1,000 folders of 100
# files unless given; `make_tree.sh DIR 1 100000` is the one-folder tree, 100,000 files in one folder).
# Names are "Trip NNNN/IMG_NNNN.JPG", the file number as wide as the largest needs, four digits at
# least. The tree is made afresh for every run, never committed.
set -euo pipefail
dir=${1:?usage: make_tree.sh DIR [FOLDERS] [FILES]}
folders=${2:-1000}
files=${3:-100}
last=$((files - 1))
width=${#last}
((width >= 4)) || width=4
mkdir -p "$dir"
cd "$dir"
for ((f = 0; f < folders; f++)); do
  folder=$(printf 'Trip %04d' "$f")
  mkdir -p "$folder"
  (cd "$folder" && seq -f "IMG_%0${width}.0f.JPG" 0 $((files - 1)) | xargs touch)
done

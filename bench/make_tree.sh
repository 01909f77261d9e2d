#!/usr/bin/env bash
# Makes the preview benchmark's tree below DIR: FOLDERS folders of FILES empty files each
# (1,000 folders of 100 files unless given). The tree is made afresh for every run, never committed.
set -euo pipefail
dir=${1:?usage: make_tree.sh DIR [FOLDERS] [FILES]}
folders=${2:-1000}
files=${3:-100}
mkdir -p "$dir"
cd "$dir"
for ((f = 0; f < folders; f++)); do
  folder=$(printf 'Trip %04d' "$f")
  mkdir -p "$folder"
  (cd "$folder" && seq -f 'IMG_%04g.JPG' 0 $((files - 1)) | xargs touch)
done

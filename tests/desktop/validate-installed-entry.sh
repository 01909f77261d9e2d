#!/usr/bin/env bash
# Usage: validate-installed-entry.sh SOURCE_DIR VALIDATOR
set -euo pipefail
source_dir=$1
validator=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for program in /usr/bin/corvantis "$work/a folder/with \$ and %/corvantis"; do
  XDG_DATA_HOME="$work/data" "$source_dir/scripts/install-desktop" --no-build --program "$program" 2>"$work/log" || {
    cat "$work/log" >&2
    exit 1
  }
  entry="$work/data/applications/corvantis.desktop"
  report=$("$validator" "$entry" 2>&1) || true
  if [[ -n "$report" ]]; then
    printf 'desktop-file-validate on the entry for %s:\n%s\n' "$program" "$report" >&2
    exit 1
  fi
  grep -qxF "TryExec=${program//\\/\\\\}" "$entry" || { echo "TryExec does not name $program" >&2; exit 1; }
done
echo "the installed desktop entry validates"

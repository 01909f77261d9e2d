#!/bin/sh
# Diagnostics for the error report: the system, the desktop session, memory, local disks and the tools
# the program runs, as plain text on standard output. Nothing here reads the user's files.

section() {
    printf '\n----- %s -----\n' "$1"
}

section "System"
uname -srvmo 2>/dev/null
if [ -r /etc/os-release ]; then
    sed -n 's/^PRETTY_NAME=//p' /etc/os-release | tr -d '"'
fi
echo "Locale: ${LANG:-unset}${LC_ALL:+ (LC_ALL=$LC_ALL)}"
echo "Session: ${XDG_SESSION_TYPE:-unknown}, desktop: ${XDG_CURRENT_DESKTOP:-unknown}"

section "Memory"
if command -v free >/dev/null 2>&1; then
    free -h
else
    head -n 3 /proc/meminfo
fi

section "Local file systems"
df -hlT 2>/dev/null

section "Tools"
if command -v exiftool >/dev/null 2>&1; then
    echo "ExifTool $(exiftool -ver 2>/dev/null)"
else
    echo "ExifTool: not found"
fi
if command -v perl >/dev/null 2>&1; then
    perl -e 'print "Perl $^V\n"'
fi

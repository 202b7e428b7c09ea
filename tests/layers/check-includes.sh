#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks that the installer's layers include one way, ui -> flow -> services
# -> platform, and that only the host layer reaches the host:
#
#   check-includes.sh QVSETUP-DIR QTCORE-INCLUDE-DIR
#
# - flow and services include no POSIX header, no Qt header outside QtCore,
#   and none of the host APIs of QtCore and C++ (QFile, QDir, QProcess,
#   QStandardPaths, <filesystem>, <fstream>...): they reach the host through
#   the layer below;
# - no layer includes a header of a layer above it (platform none of
#   services, flow, ui or console; services none of flow, ui or console;
#   flow none of ui or console), nor the two front ends, ui and console, a
#   header of each other.
# Every include that breaks a rule is printed as FILE:LINE with the rule; the
# status is 1 when there is one, 0 when there is none, 2 for wrong arguments.
set -euo pipefail

root=${1:?usage: check-includes.sh QVSETUP-DIR QTCORE-INCLUDE-DIR}
qtcore=${2:?usage: check-includes.sh QVSETUP-DIR QTCORE-INCLUDE-DIR}
[ -d "$root" ] || { echo "check-includes: no folder $root" >&2; exit 2; }
[ -d "$qtcore" ] || { echo "check-includes: no QtCore headers in $qtcore" >&2; exit 2; }

# Each layer with its rank: a layer stands on the layers of lower rank. The
# two front ends, the window and the console, stand side by side.
layers=(platform services flow ui console)
declare -A rank=([platform]=0 [services]=1 [flow]=2 [ui]=3 [console]=3)

# Headers of the C library and of POSIX and Linux that are not ISO C or C++.
posix_names=" aio.h alloca.h cpio.h dirent.h dlfcn.h elf.h endian.h err.h error.h execinfo.h
  fcntl.h fmtmsg.h fnmatch.h ftw.h getopt.h glob.h grp.h iconv.h ifaddrs.h langinfo.h libgen.h
  link.h malloc.h mntent.h monetary.h mqueue.h ndbm.h netdb.h nl_types.h paths.h poll.h
  pthread.h pty.h pwd.h regex.h sched.h search.h semaphore.h shadow.h spawn.h strings.h
  stropts.h syslog.h tar.h termios.h trace.h ulimit.h unistd.h utime.h utmp.h utmpx.h
  wordexp.h "
posix_folders='^(sys|linux|asm|asm-generic|bits|arpa|net|netinet|netpacket)/'
# The host APIs of QtCore and of C++, which only the host layer calls.
host_names=" QDir QDirIterator QFile QFileDevice QFileInfo QFileInfoList QFileSystemWatcher
  QLibrary QLibraryInfo QLockFile QPluginLoader QProcess QProcessEnvironment QSaveFile
  QSettings QSharedMemory QSocketNotifier QStandardPaths QStorageInfo QSystemSemaphore
  QTemporaryDir QTemporaryFile filesystem fstream "

# The QtCore headers by name, and each layer's own headers.
qtcore_names=" $(cd "$qtcore" && ls | tr '\n' ' ') "
declare -A headers_of
for layer in "${layers[@]}"; do
    names=" "
    if [ -d "$root/$layer" ]; then
        while IFS= read -r -d '' header; do
            names+="${header##*/} "
        done < <(find "$root/$layer" -type f \( -name '*.h' -o -name '*.hpp' \) -print0)
    fi
    headers_of[$layer]=$names
done

found=0
report() {
    echo "$1: $2"
    found=$((found + 1))
}

for layer in "${layers[@]}"; do
    [ -d "$root/$layer" ] || continue
    # The headers of the other layers of this rank or above, by name, with
    # the layer they belong to, unless this layer or one it stands on has a
    # header of the same name.
    own=" ${headers_of[$layer]} "
    for other in "${layers[@]}"; do
        if [ $((rank[$other])) -lt $((rank[$layer])) ]; then
            own+="${headers_of[$other]} "
        fi
    done
    unset banned
    declare -A banned=()
    for other in "${layers[@]}"; do
        [ "$other" != "$layer" ] && [ $((rank[$other])) -ge $((rank[$layer])) ] || continue
        for name in ${headers_of[$other]}; do
            [[ $own == *" $name "* ]] || banned[$name]=$other
        done
    done

    while IFS= read -r -d '' file; do
        shown=${file#"$root/"}
        while IFS=: read -r line text; do
            name=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]*)[>"].*/\1/' <<<"$text")
            base=${name##*/}
            spelled=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*([<"][^>"]*[>"]).*/\1/' <<<"$text")
            where="qvsetup/$shown:$line"
            if [ -n "${banned[$base]:-}" ]; then
                other=${banned[$base]}
                if [ $((rank[$other])) -gt $((rank[$layer])) ]; then
                    report "$where" "includes $spelled, a header of $other, above $layer"
                else
                    report "$where" "includes $spelled, a header of $other, beside $layer"
                fi
            fi
            if [ "$layer" = flow ] || [ "$layer" = services ]; then
                if [[ $posix_names == *" $name "* ]] || [[ $name =~ $posix_folders ]]; then
                    report "$where" "includes $spelled, a POSIX header: $layer reaches the host through the layer below"
                elif [[ $host_names == *" $base "* ]]; then
                    report "$where" "includes $spelled, a host API: $layer reaches the host through the layer below"
                elif [[ $name =~ ^Qt[A-Za-z]+/ ]] && [[ $name != QtCore/* ]]; then
                    report "$where" "includes $spelled, which is not QtCore: $layer uses QtCore only"
                elif [[ $name =~ ^Q[A-Za-z]*$ ]] && [[ $qtcore_names != *" $name "* ]]; then
                    report "$where" "includes $spelled, which is not QtCore: $layer uses QtCore only"
                fi
            fi
        done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "$file" || true)
    done < <(find "$root/$layer" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' \) -print0 | LC_ALL=C sort -z)
done

if [ $found -gt 0 ]; then
    echo "check-includes: $found includes break the layer rules" >&2
    exit 1
fi
echo "check-includes: every include of ${layers[*]} keeps to the layer rules"

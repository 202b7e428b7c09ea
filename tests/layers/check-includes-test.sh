#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs check-includes.sh on two small trees of its own: one with an include
# against each rule, whose every break must be reported (and nothing else),
# and the same tree mended, which must pass.
#
#   check-includes-test.sh QTCORE-INCLUDE-DIR
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
qtcore=${1:?usage: check-includes-test.sh QTCORE-INCLUDE-DIR}
work=$(mktemp -d "${TMPDIR:-/tmp}/check-includes-XXXXXX")
trap 'rm -rf "$work"' EXIT

tree=$work/qvsetup
mkdir -p "$tree/platform" "$tree/services" "$tree/flow/inner" "$tree/ui" "$tree/console"
printf '#pragma once\n' >"$tree/platform/Host.h"
printf '#include "Host.h"\n#include <unistd.h>\n#include <QFile>\n#include "Service.h"\n' \
    >"$tree/platform/Host.cpp"
printf '#pragma once\n#include "Host.h"\n' >"$tree/services/Service.h"
printf '#include "Service.h"\n#include <QString>\n#include <QFile>\n#include <fcntl.h>\n#include "Flow.h"\n' \
    >"$tree/services/Service.cpp"
printf '#pragma once\n#include <QStringList>\n' >"$tree/flow/Flow.h"
printf '#include "Flow.h"\n#include <cstdint>\n#include <QWidget>\n#  include <sys/stat.h>\n#include <QtWidgets/QLabel>\n#include <filesystem>\n#include "../ui/Window.h"\n#include "Console.h"\n' \
    >"$tree/flow/inner/Walk.cpp"
printf '#pragma once\n#include <QWidget>\n' >"$tree/ui/Window.h"
printf '#include "Window.h"\n#include "Flow.h"\n#include <unistd.h>\n#include <QFile>\n#include "Console.h"\n' \
    >"$tree/ui/Window.cpp"
printf '#pragma once\n#include "Flow.h"\n#include "Service.h"\n' >"$tree/console/Console.h"

expected="qvsetup/platform/Host.cpp:4: includes \"Service.h\", a header of services, above platform
qvsetup/services/Service.cpp:3: includes <QFile>, a host API: services reaches the host through the layer below
qvsetup/services/Service.cpp:4: includes <fcntl.h>, a POSIX header: services reaches the host through the layer below
qvsetup/services/Service.cpp:5: includes \"Flow.h\", a header of flow, above services
qvsetup/flow/inner/Walk.cpp:3: includes <QWidget>, which is not QtCore: flow uses QtCore only
qvsetup/flow/inner/Walk.cpp:4: includes <sys/stat.h>, a POSIX header: flow reaches the host through the layer below
qvsetup/flow/inner/Walk.cpp:5: includes <QtWidgets/QLabel>, which is not QtCore: flow uses QtCore only
qvsetup/flow/inner/Walk.cpp:6: includes <filesystem>, a host API: flow reaches the host through the layer below
qvsetup/flow/inner/Walk.cpp:7: includes \"../ui/Window.h\", a header of ui, above flow
qvsetup/flow/inner/Walk.cpp:8: includes \"Console.h\", a header of console, above flow
qvsetup/ui/Window.cpp:5: includes \"Console.h\", a header of console, beside ui"

status=0
output=$(bash "$here/check-includes.sh" "$tree" "$qtcore" 2>/dev/null) || status=$?
if [ $status -ne 1 ] || [ "$output" != "$expected" ]; then
    echo "check-includes-test: a tree with every kind of break: status $status, reported:" >&2
    echo "$output" >&2
    echo "check-includes-test: expected status 1 and:" >&2
    echo "$expected" >&2
    exit 1
fi

# Mended: only the includes that keep to the rules are left.
printf '#include "Host.h"\n#include <unistd.h>\n#include <QFile>\n' >"$tree/platform/Host.cpp"
printf '#include "Service.h"\n#include <QString>\n' >"$tree/services/Service.cpp"
printf '#include "Flow.h"\n#include "Service.h"\n#include <QRegularExpression>\n' \
    >"$tree/flow/inner/Walk.cpp"
printf '#include "Window.h"\n#include "Flow.h"\n#include <unistd.h>\n#include <QFile>\n' \
    >"$tree/ui/Window.cpp"
if ! output=$(bash "$here/check-includes.sh" "$tree" "$qtcore" 2>&1); then
    echo "check-includes-test: a tree that keeps to the rules was refused:" >&2
    echo "$output" >&2
    exit 1
fi
echo "check-includes-test: every kind of break reported, a sound tree passed"

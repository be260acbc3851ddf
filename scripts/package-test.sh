#!/usr/bin/env bash
# The Debian packages, made and tried as a user gets them:
#   1. builds the project for /usr with Debian's hardening flags (build/package),
#   2. makes the four packages with CPack (build/package/deb),
#   3. lints them: lintian may find no error and no warning,
#   4. as root under CI (CI=true): installs them with dpkg -i, runs each
#      tool's --version and a short session from the installed paths, checks
#      that man finds the pages and bash completes from the installed
#      completion, verifies the systemd unit, and removes the packages
#      (packages installed before are put back, their configuration kept).
# Anywhere else it stops after step 3 and says so: installing is for a
# machine that is there to be changed.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

werror=OFF
if [[ "${CI:-}" == "true" ]]; then werror=ON; fi
build=build/package
debs=$build/deb

echo "=== packages: configure and build for /usr"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CFLAGS=$(dpkg-buildflags --get CFLAGS) CXXFLAGS=$(dpkg-buildflags --get CXXFLAGS) \
  LDFLAGS=$(dpkg-buildflags --get LDFLAGS) \
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DPWC_BUILD_TESTS=OFF -DPWC_BUILD_BENCH=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR="$werror" >/dev/null
cmake --build "$build"

echo "=== packages: make"
rm -rf "$debs"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$debs" >"$build/cpack.log" || {
  cat "$build/cpack.log" >&2
  exit 1
}
packages=(libpanasonic-wv-cs850-old1 libpanasonic-wv-cs850-old-dev ptz-tools ptzonvif)
files=()
for package in "${packages[@]}"; do
  file=$(echo "$debs/${package}"_*.deb)
  if [[ ! -f $file ]]; then
    echo "=== packages: FAILED: CPack made no package $package" >&2
    exit 1
  fi
  files+=("$file")
  echo "$(basename "$file"): $(dpkg-deb --field "$file" Depends)"
done

echo "=== packages: lintian"
lintian --fail-on error,warning "${files[@]}"

if [[ $(id -u) -ne 0 || "${CI:-}" != "true" ]]; then
  echo "=== packages: made and linted; not installed (that is done as root under CI only)"
  exit 0
fi

echo "=== packages: install"
# Packages found installed already are taken off for the test with their
# configuration kept (dpkg --remove, not --purge: an edited
# /etc/ptzonvif/*.toml stays), and put back at the end from the packages
# made here.
preinstalled=()
for package in "${packages[@]}"; do
  if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    preinstalled+=("$package")
  fi
done
take_off=--purge
if ((${#preinstalled[@]} > 0)); then
  take_off=--remove
  for package in "${preinstalled[@]}"; do
    echo "=== packages: $package $(dpkg-query -W -f='${Version}' "$package") is installed" \
      "already: removed for the test (its configuration kept), put back at the end"
  done
  dpkg --remove "${packages[@]}"
fi
remove() { dpkg "$take_off" "${packages[@]}" >/dev/null 2>&1 || true; }
put_back() {
  ((${#preinstalled[@]} > 0)) || return 0
  local back=()
  for package in "${preinstalled[@]}"; do back+=("$(echo "$debs/${package}"_*.deb)"); done
  dpkg -i "${back[@]}" >/dev/null && echo "=== packages: put back: ${preinstalled[*]}"
}
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  remove
  put_back
  rm -rf "$work"
}
trap cleanup EXIT
dpkg -i "${files[@]}"

fail() {
  echo "=== packages: FAILED: $*" >&2
  exit 1
}
library=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/libpanasonic_wv_cs850_old.so.1
[[ -f $library ]] || fail "no driver library at $library"

echo "=== packages: the installed tools"
for tool in ptzhost ptzmon ptzonvif; do
  [[ $(command -v "$tool") == /usr/bin/$tool ]] || fail "$tool is not /usr/bin/$tool"
  version=$("$tool" --version) || fail "$tool --version failed"
  [[ $version == *"$(dpkg-query -W -f='${Version}' ptz-tools)"* ]] ||
    fail "$tool --version says '$version', not the package's version"
  echo "$version"
done
driver_version=$(ptzhost --version "$library") || fail "ptzhost --version $library failed"
[[ $driver_version == *"Panasonic WV-CS850 old, version $(dpkg-query -W -f='${Version}' libpanasonic-wv-cs850-old1)" ]] ||
  fail "ptzhost --version $library says: $driver_version"
echo "$driver_version"

# A script through the host (on the installed driver, which it finds itself)
# onto a capture, and the monitor reading it.
printf 'camera 1\nmove 1201 0 0\nwait 50\nmove 0 0 0\n' |
  ptzhost --record "$work/session.cap" >"$work/host.txt" ||
  fail "ptzhost's session failed: $(cat "$work/host.txt")"
ptzmon --summary "$work/session.cap" >"$work/summary.txt" || fail "ptzmon could not read the capture"
grep -q '2 telegrams' "$work/summary.txt" || fail "ptzmon's summary: $(cat "$work/summary.txt")"

# The gateway from a configuration file, on a virtual camera's TCP port.
ptzmon --virtual --listen tcp:127.0.0.1:0 >"$work/camera.txt" &
pids+=($!)
for _ in $(seq 100); do
  grep -q 'virtual camera on tcp:' "$work/camera.txt" && break
  sleep 0.1
done
camera=$(grep -o 'tcp:127.0.0.1:[0-9]*' "$work/camera.txt") || fail "no virtual camera"
install -m 600 /dev/null "$work/line.password"
echo 'a password for the test' >"$work/line.password"
sed -e "s|^port = .*|port = \"$camera\"|" -e 's|^listen = .*|listen = "127.0.0.1:0"|' \
  /usr/share/doc/ptzonvif/examples/line.toml >"$work/line.toml"
ptzonvif --config "$work/line.toml" --password-file "$work/line.password" >"$work/gateway.txt" \
  2>"$work/gateway.log" &
gateway=$!
pids+=("$gateway")
for _ in $(seq 100); do
  grep -q '^listening on' "$work/gateway.txt" && break
  sleep 0.1
done
address=$(grep -o '127.0.0.1:[0-9]*' "$work/gateway.txt") || fail "ptzonvif: $(cat "$work/gateway.log")"
body='<?xml version="1.0"?><s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope"><s:Body><GetSystemDateAndTime xmlns="http://www.onvif.org/ver10/device/wsdl"/></s:Body></s:Envelope>'
exec 3<>"/dev/tcp/${address%:*}/${address#*:}"
printf 'POST /onvif/device_service HTTP/1.1\r\nHost: %s\r\nContent-Type: application/soap+xml\r\nContent-Length: %d\r\nConnection: close\r\n\r\n%s' \
  "$address" "${#body}" "$body" >&3
answer=$(timeout 10 cat <&3) || true
exec 3<&-
[[ $answer == *GetSystemDateAndTimeResponse* ]] || fail "ptzonvif answered: $answer"
kill -TERM "$gateway"
status=0
wait "$gateway" || status=$?
((status == 143)) || fail "ptzonvif ended with $status on SIGTERM, not 143: $(cat "$work/gateway.log")"

echo "=== packages: man pages and completion"
for page in ptzhost.1 ptzmon.1 ptzonvif.1 ptzcap.5; do
  path=$(man -w "${page##*.}" "${page%.*}") || fail "man finds no page ${page%.*}(${page##*.})"
  echo "$page: $path"
done
completions=$(pkg-config --variable=completionsdir bash-completion)
for tool in ptzhost ptzmon ptzonvif; do
  [[ -f $completions/$tool ]] || fail "no bash completion of $tool in $completions"
done
# Completing as bash does it: "ptzhost describe --" offers only describe's options.
completed=$(bash -c '
  source /usr/share/bash-completion/bash_completion
  source "$1/ptzhost"
  COMP_WORDS=(ptzhost describe --); COMP_CWORD=2; COMP_LINE="ptzhost describe --"
  COMP_POINT=${#COMP_LINE}
  _ptzhost ptzhost -- describe
  printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "' _ "$completions")
[[ $completed == "--event --help --json " ]] || fail "ptzhost describe -- completes to: $completed"

echo "=== packages: systemd unit"
mkdir "$work/units"
cp /usr/lib/systemd/system/ptzonvif@.service "$work/units/ptzonvif@line.service"
systemd-analyze verify "$work/units/ptzonvif@line.service"

echo "=== packages: remove"
dpkg "$take_off" "${packages[@]}"
for tool in ptzhost ptzmon ptzonvif; do
  [[ ! -e /usr/bin/$tool ]] || fail "/usr/bin/$tool is still there after removal"
done
echo "=== packages: 4 made, linted, installed, tried and removed"

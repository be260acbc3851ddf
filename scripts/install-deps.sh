#!/usr/bin/env bash
# Installs the Debian packages that the build, the tools and the tests need.
# Does nothing when they are all present.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # ptzmon's speed against gzip -1 (scripts/bench_ptzmon.sh), and its peak
  # memory by GNU time (scripts/bench_ptzmon_memory.sh)
  hyperfine jq time
  # fuzzing (clang's libFuzzer), memcheck and instruction counts
  clang libclang-rt-14-dev valgrind
  # house style (scripts/check-style.sh)
  clang-format clang-tidy
  # tools: capabilities XML, command-line options, JSON output, event loop (Boost.Asio)
  librapidxml-dev libcli11-dev nlohmann-json3-dev libboost-dev
  # the calibration file of the position estimate (and ptzonvif's configuration): TOML
  libtomlplusplus-dev
  # the man pages (help2man from each program's --help, pandoc for the
  # capture format's page), and the packages' own checks
  # (scripts/package-test.sh): lintian, and bash-completion, whose
  # pkg-config file says where completions go
  help2man pandoc lintian bash-completion
  # the serial device server the tools' tests run against
  ser2net
  # ptzhost --interactive: the full screen, and the terminal its test types into
  libncurses-dev tmux
  # ptzhost --interactive --joystick: game controllers and joysticks
  libsdl2-dev
  # ptzonvif: HTTP is Boost.Beast (libboost-dev, above); SHA-1, base64 and
  # random numbers for WS-Security; Node.js runs the ONVIF client its tests drive
  libssl-dev nodejs
  # the certificate the tests of ptzonvif --tls-cert/--tls-key make for themselves
  openssl
  # the ONVIF schemas every answer of the gateway is validated against
  python3-xmlschema
  # the ONVIF client library its interop tests drive (libonvif, with libxml2)
  libonvif-dev libxml2-dev
  # ZoneMinder's ONVIF control module, which its interop tests run without
  # ZoneMinder's web stack (about a minute to install: it brings its web
  # and database client packages), and the Perl modules it needs
  zoneminder libdatetime-perl libwww-perl
  # the browser that ptzonvif --web's page is tested in (headless, driven by
  # npm puppeteer-core, which the tests install), and that makes the page's
  # screenshots (scripts/page-screenshots.sh)
  chromium
)
# The tests install the npm onvif client with npm. A Node.js from elsewhere
# may bring its own npm, which Debian's npm package would conflict with.
if ! command -v npm >/dev/null; then
  packages+=(npm)
fi
# The Windows DLL: MinGW-w64 cross compiler (with objdump and windres), and
# Wine to run the Windows test suite, which runs x86-64 programs only on an
# x86-64 machine.
if [[ $(dpkg --print-architecture) == amd64 ]]; then
  packages+=(g++-mingw-w64-x86-64-posix wine64)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "installing: ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
"${sudo_cmd[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"

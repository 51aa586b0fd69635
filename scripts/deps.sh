# Sourced by scripts/run and scripts/test: installs the Debian packages the
# project needs when any is missing (apt-get update first; sudo when not root),
# and builds.
DAQ_PACKAGES=(
  build-essential lld cmake ninja-build pkg-config sqlite3 libsqlite3-dev
  qtbase5-dev qtbase5-dev-tools libqt5sql5-sqlite libqt5serialport5-dev
  libqt5charts5-dev qtconnectivity5-dev qttools5-dev qttools5-dev-tools libqt5svg5-dev
  libxlsxwriter-dev fonts-noto-cjk qttranslations5-l10n
  python3 python3-pymodbus python3-aiosmtpd python3-openpyxl poppler-utils openssl xvfb git
)

daq_install_deps() {
  local missing=()
  for p in "${DAQ_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
}

# daq_build BUILD_DIR [TARGET...]: configures and builds the targets named,
# or everything (programs, tests, benchmarks) when none is named.
daq_build() {
  local build="$1"
  shift
  cmake -S "$DAQ_TOP" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  if [ $# -gt 0 ]; then
    cmake --build "$build" --parallel "$(nproc)" --target "$@"
  else
    cmake --build "$build" --parallel "$(nproc)"
  fi
}

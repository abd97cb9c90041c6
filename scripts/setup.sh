# Sourced by the other scripts: installs the Debian packages the build and the tests need, once.
# Nothing is installed when everything is present already.

LANDWEAVE_PACKAGES=(
  cmake g++ ninja-build pkg-config ccache libgtest-dev libgmock-dev libbenchmark-dev
  libboost-dev libboost-filesystem-dev libboost-system-dev libboost-thread-dev libboost-date-time-dev
  libxerces-c-dev libgdal-dev libsigc++-2.0-dev libhdf5-dev libctemplate-dev libshp-dev libloki-dev
  libxlsxwriter-dev libxxhash-dev zlib1g-dev libcurl4-openssl-dev libwxgtk3.2-dev libcairo2-dev libpango1.0-dev r-base-core
  xvfb xauth openbox gdal-bin hdf5-tools fonts-dejavu-core locales
  clang libclang-rt-14-dev llvm lld
  libgif-dev
)

landweave_install_packages() {
  local missing=()
  local status
  while read -r pkg status; do
    [ "$status" = "installed" ] || missing+=("$pkg")
  done < <(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${LANDWEAVE_PACKAGES[@]}" 2>/dev/null)
  # dpkg-query says nothing at all about packages it has never heard of.
  local pkg
  for pkg in "${LANDWEAVE_PACKAGES[@]}"; do
    dpkg-query -W -f='${db:Status-Status}' "$pkg" >/dev/null 2>&1 || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  mapfile -t missing < <(printf '%s\n' "${missing[@]}" | sort -u)
  echo "Installing missing Debian packages: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then sudo=(sudo); else
      echo "error: packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
      return 1
    fi
  fi
  # Another installation (an unattended upgrade, a second script) may hold the package locks: wait
  # for them up to LANDWEAVE_APT_LOCK_TIMEOUT seconds rather than fail at once. apt-get waits for the
  # package database's lock by itself, but not for the package lists' lock that an update takes.
  local timeout=${LANDWEAVE_APT_LOCK_TIMEOUT:-1800}
  local apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive LC_ALL=C apt-get -o "DPkg::Lock::Timeout=$timeout")
  local log waited=0
  log=$(mktemp)
  until "${apt[@]}" update -q 2>"$log"; do
    if ! grep -q "Could not get lock" "$log" || [ "$waited" -ge "$timeout" ]; then
      cat "$log" >&2
      rm -f "$log"
      return 1
    fi
    [ "$waited" -eq 0 ] && echo "Waiting for another package installation to release the package lists ..."
    sleep 5
    waited=$((waited + 5))
  done
  cat "$log" >&2
  rm -f "$log"
  "${apt[@]}" install -y -q --no-install-recommends "${missing[@]}"
}

# Tests check that numbers are read and written the same under a locale with a decimal comma.
landweave_test_locale() {
  locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$' && return 0
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null 2>&1 || return 0
    sudo=(sudo)
  fi
  "${sudo[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8 2>/dev/null || true
}

# Compiler-cache entries are keyed on paths relative to the checkout, so a fresh clone in another
# folder (as CI makes) reuses what an earlier build of the same sources left.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
# A miss runs no preprocessor of its own: the list of headers the compiler read (the dependency file
# Ninja asks for) keys the entry. CI's builds from an empty cache are all misses.
export CCACHE_DEPEND=${CCACHE_DEPEND:-true}

# LANDWEAVE_CI=1 (set by .ci/run) builds as CI does: see the option LANDWEAVE_CI. LANDWEAVE_GUI_TESTS
# (a CMake list of window-test programs, set by .ci/run for the asan stage) builds those window tests
# too, whatever the preset says: see LANDWEAVE_GUI_TEST_PROGRAMS. Both are passed on every configure,
# so that a later build without them is an ordinary one again.
# landweave_build PRESET [BUILD_PRESET]: configures PRESET and builds the build preset of that name,
# or BUILD_PRESET (e.g. `product`: what users run, without the tests).
landweave_build() {
  local preset=$1 build_preset=${2:-$1} ci=OFF out
  [ "${LANDWEAVE_CI:-0}" = 1 ] && ci=ON
  local settings=(-DLANDWEAVE_CI=$ci "-DLANDWEAVE_GUI_TEST_PROGRAMS=${LANDWEAVE_GUI_TESTS:-}")
  [ -n "${LANDWEAVE_GUI_TESTS:-}" ] && settings+=(-DLANDWEAVE_BUILD_GUI_TESTS=ON)
  if ! out=$(cmake --preset "$preset" "${settings[@]}" 2>&1); then
    printf '%s\n' "$out" >&2
    return 1
  fi
  # CMake starts a tree first configured with another compiler than the preset names afresh, but
  # without the preset's other settings (a sanitizer build would quietly lose its sanitizer): a
  # second configure gives them back.
  if grep -q "require your cache to be deleted" <<<"$out"; then
    cmake --preset "$preset" "${settings[@]}" >/dev/null || return 1
  fi
  cmake --build --preset "$build_preset" -j "$(nproc)"
}

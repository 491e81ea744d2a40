# Sourced by the scripts that fetch Debian's packages for the tests (fetch-daemon,
# fetch-shipped); defines apt_download.
#
# apt_download WORK PACKAGE...: downloads the packages' .deb files into WORK/debs with
# `apt-get download`, its messages in WORK/apt.log. A stale package list (a version that the
# mirror no longer has) makes the first attempt fail: the lists are refreshed once per run of
# the script, then. Calls the script's own `unavailable REASON` when the packages cannot be had.

apt_download_refreshed=0

apt_download() {
  local work=$1
  shift
  # As root, apt drops to its own user for downloads, which cannot write into this directory.
  local options=(-q)
  if [[ $(id -u) -eq 0 ]]; then options+=(-o APT::Sandbox::User=root); fi
  if (cd "$work/debs" && apt-get "${options[@]}" download "$@") >"$work/apt.log" 2>&1; then
    return 0
  fi
  if [[ $apt_download_refreshed -eq 0 ]]; then
    apt_download_refreshed=1
    local sudo=()
    if [[ $(id -u) -ne 0 ]]; then sudo=(sudo -n); fi
    if ! "${sudo[@]}" apt-get -qq update >"$work/update.log" 2>&1; then
      unavailable "apt-get update failed: $(tail -n 3 "$work/update.log" | tr '\n' ' ')"
    fi
    if (cd "$work/debs" && apt-get "${options[@]}" download "$@") >"$work/apt.log" 2>&1; then
      return 0
    fi
  fi
  unavailable "apt-get download $* failed: $(grep -E '^(E|W):' "$work/apt.log" | head -n 3 |
    tr '\n' ' ')"
}

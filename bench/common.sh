# Sourced by the benchmark scripts that serve the package: the build's Wine template prefix made
# when missing, and the loopback port and package address that the build downloads from.
#   bench_prepare BUILD   sets template, port and url
bench_prepare() {
  template="$1/wine/template"
  if [ ! -f "$template/.vq-ready" ]; then
    "$here/tests/wine/prepare-prefix.sh" "$template" "$1/tests/url-recorder.exe"
  fi
  local host
  host=$(sed -n 's/.*kDownloadHost\[\] = L"\([^"]*\)".*/\1/p' "$1/generated/settings.h")
  case "$host" in
    127.0.0.1:*) port=${host#*:} ;;
    127.0.0.1) port=80 ;;
    *) echo "the build's download host $host is not this machine" >&2; exit 2 ;;
  esac
  url="http://127.0.0.1:$port/khd/vorlin_yun_quillo_toolbar.rbz"
}

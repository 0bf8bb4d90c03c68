# Shared by the scripts that run Windows programs under Wine: quiet Wine, the Chinese locale
# (code page 936), and no Mono or Gecko prompts when a prefix is made.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export LC_ALL="${VQ_LOCALE:-zh_CN.UTF-8}"

# Debian's wine64 has no preloader, and its loader is linked at 0x7d000000: Linux places the
# loader's heap anywhere in the gigabyte above it, and now and then (one start in a few thousand)
# the heap covers the page Wine must map at 0x7ffe0000. That process ends with exit code 1 before
# the program runs, saying only "failed to map the shared user data" on Wine's error channel.
# Without address randomization the heap starts right after the loader, far below that page.
# A machine that refuses the personality (some containers) runs Wine as it is, and says so in
# VQ_WINE_RANDOMIZED to the programs it starts.
vq_no_aslr=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
  vq_no_aslr=(setarch "$(uname -m)" -R)
else
  export VQ_WINE_RANDOMIZED=1
fi

# Wine, and every process it starts, without address randomization where the machine allows it.
vq_wine() { "${vq_no_aslr[@]}" wine "$@"; }

# Starts a private Xvfb when there is no display; sets DISPLAY and VQ_XVFB_PID. Fails, with what
# Xvfb said, when it ends without naming a display.
vq_ensure_display() {
  if [ -n "${DISPLAY:-}" ]; then return 0; fi
  local fifo log; fifo=$(mktemp -u); log=$(mktemp); mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$fifo" >"$log" 2>&1 &
  VQ_XVFB_PID=$!
  local num=""; read -r num <"$fifo"; rm -f "$fifo"
  if [ -z "$num" ]; then
    echo "Xvfb named no display; it said:" >&2; cat "$log" >&2; rm -f "$log"
    return 1
  fi
  rm -f "$log"
  export DISPLAY=":$num"
}

# Copies a prepared prefix: Wine's own DLL folder is hard-linked (never written), the rest copied.
vq_copy_prefix() {
  local from=$1 to=$2
  mkdir -p "$to"
  for item in "$from"/* "$from"/.update-timestamp; do
    [ -e "$item" ] || continue
    case "$(basename "$item")" in
      drive_c) ;;
      *) cp -a "$item" "$to"/ ;;
    esac
  done
  mkdir -p "$to/drive_c"
  for item in "$from"/drive_c/*; do
    if [ "$(basename "$item")" = windows ]; then cp -al "$item" "$to/drive_c/"; else cp -a "$item" "$to/drive_c/"; fi
  done
}

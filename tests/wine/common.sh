# Shared by the scripts that run Windows programs under Wine: quiet Wine, the Chinese locale
# (code page 936), and no Mono or Gecko prompts when a prefix is made.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export LC_ALL="${VQ_LOCALE:-zh_CN.UTF-8}"

# Starts a private Xvfb when there is no display; sets DISPLAY and VQ_XVFB_PID.
vq_ensure_display() {
  if [ -n "${DISPLAY:-}" ]; then return 0; fi
  local fifo; fifo=$(mktemp -u); mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  VQ_XVFB_PID=$!
  local num; read -r num <"$fifo"; rm -f "$fifo"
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

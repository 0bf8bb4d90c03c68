# Reads the trace of one start under WINEDEBUG=+timestamp,+loaddll,+win (bench/startup.sh) and
# prints each step of the started program's first thread, in ms after its file was mapped.
#   awk -v program=NAME.exe -v form=END_OF_MAIN_WINDOW_CLASS -f bench/startup_steps.awk TRACE
# (the class as Wine writes it ends with form: "_Form1", "VqFloor_Form1").
# The steps come from Wine's own trace (DLLs loaded, windows created, shown, painted), so the
# program's sources carry no markers.
function mark(name, when) { if (!(name in at)) { order[++n] = name; at[name] = (when - t0) * 1000 } }
{ split($0, f, ":"); t = f[1]; tid = f[2] }
!t0 && /trace:loaddll:.*Loaded L"/ && index($0, "\\" program "\"") { t0 = t; me = tid; mark("program file mapped", t); next }
!t0 || tid != me { next }
/trace:loaddll:.*winex11\.drv/ { mark("static DLLs mapped", lastdll); mark("display driver loaded", t) }
/trace:loaddll:/ { lastdll = t }
/trace:loaddll:.*uxtheme\.dll/ { mark("theming loaded", t) }
/WIN_CreateWindowEx / && index($0, form "\" ex=") { mark("main window: CreateWindowEx", t); want = 1 }
want && /NtUserCreateWindowEx hwnd 0x/ { main = $0; sub(/.*NtUserCreateWindowEx hwnd /, "", main); sub(/ .*/, "", main); want = 0 }
main != "" && index($0, "created window " main) { mark("main window created", t) }
/WIN_CreateWindowEx .*SysTabControl32/ { mark("tab control", t) }
/WIN_CreateWindowEx .*_Form2"/ { mark("install page", t) }
/WIN_CreateWindowEx .*msctls_statusbar32/ { mark("status bar", t) }
main != "" && index($0, "show_window hwnd=" main ",") { mark("main window shown", t) }
/NtUserBeginPaint/ { mark("first paint begins", t) }
/WIN_CreateWindowEx .*_Form3"/ { mark("maintenance page (after the first paint)", t) }
/WIN_CreateWindowEx .*_Form4"/ { mark("window page", t) }
END { for (i = 1; i <= n; i++) printf "  %-42s %6.1f ms\n", order[i], at[order[i]] }

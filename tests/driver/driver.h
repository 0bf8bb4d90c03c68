#pragma once
// tests/driver: drives the real program from outside, as a person would, from a test program in
// the same Wine prefix: start and end it, find its windows, read and click its controls, answer
// its message boxes, see which web pages and folders it opened, take screenshots.
#include "driver/box_answerer.h"
#include "driver/demo_sketchup.h"
#include "driver/drawn_caption.h"
#include "driver/files.h"
#include "driver/keyboard.h"
#include "driver/list_box.h"
#include "driver/log_pixels.h"
#include "driver/message_boxes.h"
#include "driver/mouse.h"
#include "driver/opened_urls.h"
#include "driver/process.h"
#include "driver/remote_memory.h"
#include "driver/screenshot.h"
#include "driver/started_processes.h"
#include "driver/status_bar.h"
#include "driver/tab_control.h"
#include "driver/tooltips.h"
#include "driver/visibility_watch.h"
#include "driver/wine_display.h"
#include "driver/windows_query.h"

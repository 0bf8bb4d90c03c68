#pragma once
// windows/: the list of running SketchUp's windows and the page that moves, pins, enables, shakes and closes them.
#include "windows/page_record.h"
#include "windows/target_call.h"
#include "windows/window_list.h"
#include "windows/window_ops.h"
#include "windows/window_page.h"

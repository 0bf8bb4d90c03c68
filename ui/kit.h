#pragma once
// ui/: the window kit every form is written against: forms, controls, drawn labels and frames,
// fonts, tooltips, the icon group, tab pages, status panels, the download control and what
// accessibility tools read.
#include "ui/accessible.h"
#include "ui/app_data.h"
#include "ui/control.h"
#include "ui/download.h"
#include "ui/dpi.h"
#include "ui/drawn.h"
#include "ui/font.h"
#include "ui/form.h"
#include "ui/handles.h"
#include "ui/icon_group.h"
#include "ui/list_box.h"
#include "ui/message_box.h"
#include "ui/page_design.h"
#include "ui/progress_bar.h"
#include "ui/status_bar.h"
#include "ui/tab_pages.h"
#include "ui/tooltip.h"
#include "ui/ui_thread.h"
#include "ui/web_page.h"

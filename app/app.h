#pragma once
// app/: the process entry, start-up with its single-instance guard, and the main window.
#include "app/main_window.h"
#include "app/run_application.h"

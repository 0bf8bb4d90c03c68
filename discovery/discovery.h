#pragma once
// SketchUp discovery: installed versions and their folders, plug-in install state, running check.
#include "base/files.h"
#include "discovery/install_dir.h"
#include "base/login_user.h"
#include "discovery/plugin_folders.h"
#include "discovery/sketchup_running.h"
#include "discovery/version_list.h"

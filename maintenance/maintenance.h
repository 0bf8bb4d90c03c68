#pragma once
// maintenance/: the maintenance page, the uninstall and the environment check.
#include "maintenance/delete_tree.h"
#include "maintenance/environment_check.h"
#include "maintenance/maintenance_ids.h"
#include "maintenance/maintenance_page.h"
#include "maintenance/shell_folders.h"
#include "maintenance/uninstall.h"

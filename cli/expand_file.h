// The inputs, the module tree and the expansion form under the one name
// they once shared, for code that still includes it by that name.
#ifndef WIPELET_CLI_EXPAND_FILE_H
#define WIPELET_CLI_EXPAND_FILE_H

#include "cli/expansion_form.h"
#include "cli/inputs.h"
#include "cli/item_derive.h"
#include "cli/module_tree.h"

#endif

// A JSON document read into values: the audit baseline and the output of
// `cargo metadata`, read by the one JSON reader in support/.
#ifndef WIPELET_CLI_JSON_VALUE_H
#define WIPELET_CLI_JSON_VALUE_H

#include "support/json.h"

#endif

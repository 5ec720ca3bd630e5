#include "core/VariableStore.h"

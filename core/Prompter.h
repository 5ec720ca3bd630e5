#pragma once
// The program's prompter lives with the widgets of the platform layer.
#include "platform/ui/Prompter.h"

// common.cpp - what every option dialog shares: the placement rule.
#include "dialogs.h"
#include "state.h"

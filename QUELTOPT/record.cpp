// record.cpp - unpacking an options record into the working state.
#include "dialogs.h"
#include "state.h"

void UnpackRecord(const uint8_t *, uint32_t) {}

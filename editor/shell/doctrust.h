#pragma once
// The document trust moved to Shared/trust, where the corpus program reaches it too.
#include "Shared/trust/doctrust.h"

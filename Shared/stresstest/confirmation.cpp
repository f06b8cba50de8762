/*
 * Defines the wide string; the included header gives the const external linkage.
 */
#include "Shared/stresstest/confirmation.h"

const wchar_t* const kStressTestConfirmation = L"73519";

#pragma once
// The value that the stress-test switches of the programs' command lines must carry to take effect.

extern const wchar_t* const kStressTestConfirmation;

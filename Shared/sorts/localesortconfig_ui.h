#pragma once
// The locale sort's configuration window: asks for the language tag whose collation it uses.

/// Installs the window as the locale sort's configuration (zcSortWindows::SetConfigureHook).
void zInstallLocaleSortConfigurer();

#pragma once
// The usage log's consent question shown as the toolkit's yes/no message box.

/// Makes the process's usage log ask its consent question in a modal yes/no box (no parent,
/// default position). Call before zcImprovementProgram::Init, and only when the user can answer
/// (not in no-user-interaction mode).
void zInstallUsageLogConsentQuestion();

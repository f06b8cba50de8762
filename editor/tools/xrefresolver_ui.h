// The Tools command "[Experimental] Cross-reference resolver": the settings dialog, the run with
// progress and Cancel, the summary box and the report handed to the desktop. GUI thread.
#pragma once

/// The menu command: asks for the settings of group "/ReferenceResolver", resolves the current
/// document's textual cross-references and opens the report.
void Tools_CrossReferenceResolver();

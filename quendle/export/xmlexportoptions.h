// Options of the XML exports that the export options dialog's XML panel shows. Every flag is off
// unless set.
#pragma once

struct zsXMLExportOptions {
  bool bCrossReferencesAsText = false;
  bool bListAttributesAsText = false;
  bool bXSLStylesheet = false;
  bool bUseHiddenCharactersForPCDATA = false;
  bool bExportEmptyAttributes = false;
};

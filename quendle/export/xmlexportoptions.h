#pragma once
// The options record of the native XML exporter (Export_XML), beside SExportOptions. Every
// flag starts off, which writes the data exactly as the native reader reads it back by IDs.

struct zsXMLExportOptions
{
    /// Cross-references by their targets' headword, homonym and sense numbers instead of node IDs.
    bool bCrossReferencesAsText = false;
    /// List values by their item texts instead of item IDs.
    bool bListAttributesAsText = false;
    /// An "xml-stylesheet" processing instruction naming an XSL file beside the output.
    bool bXSLStylesheet = false;
    /// Text content between zero-width spaces, so that no reader takes it for markup-only space.
    bool bUseHiddenCharactersForPCDATA = false;
    /// Attributes without a value written as name="" instead of left out.
    bool bExportEmptyAttributes = false;
};

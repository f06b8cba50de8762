#pragma once
// The XSLT pass runner: the user's conversion stylesheets applied to an XML file, one pass after
// the other, each pass's output written beside its input as "<input>_transformed.xml".
//
// Where the passes come from: only the user's own "/Custom/XSLT" "ScriptFolder" (never a folder a
// document names). Its subfolders Pass001, Pass002, ... are the passes, in that order, up to the
// first number missing; a folder without Pass001 is one pass itself. A pass applies its "*.xsl"
// and "*.xslt" files in name order, each to the previous one's result. Unset folder: no pass.
//
// Contract:
// - Stylesheets run in-process under security preferences that forbid writing files, creating
//   folders and reading or writing over the network (xsl:document, exsl:document, document() on
//   a URL); such a pass fails with libxslt's reason and nothing of it is written. Input and
//   stylesheets are parsed without network access.
// - Only this runner writes the "_transformed.xml" files, each atomically.
// - A failed pass ends the chain: later passes do not run. GUI thread (libxslt's global state).
#include <string>
#include <vector>

class zcDocument;
class zcProperties;

/// One pass: its stylesheets in the order they are applied.
struct zsXSLTPass
{
    std::wstring sFolder;
    std::vector<std::wstring> asStylesheets;
};

/// The passes of a script folder (see above); empty for an empty or missing folder.
std::vector<zsXSLTPass> zXSLTPasses(const std::wstring& scriptFolder);

/// The passes of the entry conversion ("XMLtoXMLMultipass"): the same folders as zXSLTPasses,
/// each listing its "*.xsl", "*.xslt", "*.regex" and "*.lua" files together in name order.
std::vector<zsXSLTPass> zConversionPasses(const std::wstring& scriptFolder);

/// The user's script folder: "/Custom/XSLT" "ScriptFolder" of the options store.
std::wstring zXSLTScriptFolder(const zcProperties& options);

/// Applies one stylesheet to UTF-8 XML under the security preferences above; `output` is the
/// serialised result (as the stylesheet's xsl:output asks). False with the reason in `error`.
bool zApplyXSLT(const std::wstring& stylesheet, const std::string& input, std::string& output,
                std::wstring& error);

/// What a run of passes did.
struct zsXSLTRun
{
    int nPasses = 0;                   ///< passes configured
    int nDone = 0;                     ///< passes that wrote their output
    std::vector<std::wstring> asFiles; ///< the outputs written, in pass order
    std::wstring sError;               ///< why the chain stopped ("" when it did not)
};

/// Runs the passes of `scriptFolder` on the file `path`: pass k reads pass k-1's output (the
/// file itself for the first) and writes it with "_transformed.xml" appended.
zsXSLTRun zRunXSLTPasses(const std::wstring& scriptFolder, const std::wstring& path);

/// The exporters' call after writing an XML file: the passes of the user's script folder (from
/// the options store) on `path`. The document is accepted for the exporters' signature and never
/// chooses a stylesheet. `report` gets one line per failed pass (empty when none failed).
/// Returns the number of passes written.
int zOptionallyDoXSLTTransforms(zcDocument* doc, const std::wstring& path, std::wstring& report);

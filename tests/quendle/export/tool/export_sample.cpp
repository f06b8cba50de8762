// Exports the sample dictionary, with the entries of sample_additions.h, for the checks that
// read the output with outside readers (an HTML5 parser, an RTF reader).
// Usage: zd_export_sample html|html-letter|html-entry|rtf <target>
#include <cstdio>
#include <string>
#include <vector>

#include "../sample_additions.h"
#include "quendle/export/htmlexport.h"
#include "quendle/export/rtfexport.h"
#include "quendle/io/exportoptions.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"

// Loads a dictionary from native XML, adds the extra test entries and writes it in the form named
// on the command line. The additions have to go in between reading and exporting to appear in the
// output. The exit code tells a calling script the outcome: 2 for a wrong number of arguments, 1
// for a failed read or export, 0 for success.
int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <sample.xml> html|html-letter|html-entry|rtf <target>\n", argv[0]);
        return 2;
    }
    zcDocument doc;
    doc.CreateDoc(L"Zedra");
    std::vector<std::wstring> errors;
    zsNativeXMLReadRequest r;
    r.pDoc = &doc;
    r.pErrors = &errors;
    if (zReadNativeXMLFile(r, zFromUTF8(argv[1])) != 0) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    zTestAddSampleAdditions(&doc);
    const std::string form = argv[2];
    const std::wstring target = zFromUTF8(argv[3]);
    SExportOptions options;
    bool ok = false;
    if (form == "rtf") {
        ok = zExportRTFFile(&doc, target, options, zsRTFOptions{}, nullptr, &errors);
    } else {
        zsHTMLExportOptions html;
        // Any form other than the two named here ends up as one HTML file, plain html included.
        html.eOutputAs = form == "html-letter" ? zHTML_FILE_PER_LETTER
                         : form == "html-entry" ? zHTML_FILE_PER_ENTRY : zHTML_ONE_FILE;
        ok = zExportHTMLFile(&doc, target, options, html, nullptr, &errors);
    }
    // Messages are printed even after a successful export; the exit code depends on ok alone.
    for (const auto& e : errors)
        std::fprintf(stderr, "%s\n", zToUTF8(e).c_str());
    return ok ? 0 : 1;
}

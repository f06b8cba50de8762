/*
 * Prepares an empty document to receive sections: it finds the shipped template, gives the
 * document its structure, and stores language codes. A caller can pass the path from
 * zBilingualTemplatePath straight on, since an empty result selects the default structure. The
 * setup must run before sections are made, because it adds the xml:lang attribute that
 * zSetSectionLanguageCode later looks up and fills.
 */
#include "Shared/editing/newstructure.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "Shared/editing/structure.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/styles.h"
#include "quendle/xml/nativexml.h"

namespace fs = std::filesystem;

namespace {

const wchar_t* const kXMLLang = L"xml:lang";

}  // namespace

std::wstring zBilingualTemplatePath(const std::wstring& dataFolder)
{
    if (dataFolder.empty())
        return std::wstring();
    const fs::path path = fs::path(dataFolder) / "Templates" / "Bilingual.zddtd";
    // The overload with an error code reports an unreadable path as "no file" instead of throwing.
    std::error_code ec;
    return fs::is_regular_file(path, ec) ? path.wstring() : std::wstring();
}

bool zSetupNewDocumentStructure(zcDocument* doc, const std::wstring& templatePath, std::wstring& error)
{
    if (!doc) {
        error = L"no document";
        return false;
    }
    if (!templatePath.empty()) {
        std::vector<std::wstring> errors;
        if (!zReadStructureFile(doc, templatePath, &errors)) {
            error = errors.empty() ? L"the template could not be read" : errors.front();
            return false;
        }
    } else {
        // Style sets left from another structure (a template read in part) would name its types.
        while (doc->GetNumStyleSets() > 0)
            doc->DeleteStyleSet(0);
        doc->CreateDefaultZedraDTD();
        doc->CreateDefaultEntities();
    }
    // From here on both ways of getting a structure share the same steps; a template that brought
    // its own style sets keeps them.
    doc->SetupDefaultSorting();
    if (doc->GetNumStyleSets() == 0) {
        auto* set = new zcStyles(L"Default");
        // The set joins the document before its styles are created from the structure.
        doc->AddStyleSet(set);
        zCreateDefaultStyles(doc, set);
    }
    // Sections carry their language code as xml:lang; a structure without the attribute gets it
    // here, before any section exists.
    if (zcElement* section = doc->GetDTD()->GetElementByID(ELEMID_SECTION);
        section && !section->FindAttributeByName(kXMLLang))
        zAddAttribute(doc, section, kXMLLang, ATTR_CDATA, ATTRDEF_IMPLIED, L"");
    return true;
}

void zSetSectionLanguageCode(zcLanguage* section, const std::wstring& code)
{
    if (!section || code.empty())
        return;
    // The code and the attribute are compared separately, so a section whose code is right but
    // whose xml:lang is missing still gets the attribute, and equal values are not written again.
    if (section->GetLanguageCode() != code)
        section->SetLanguageCode(code.c_str());
    const zcElement* element = section->GetElement();
    const zcAttribute* attr = element ? element->FindAttributeByName(kXMLLang) : nullptr;
    const wchar_t* now = section->GetAttributeSByName(kXMLLang);
    if (attr && code != (now ? now : L""))
        section->SetAttributeDisplayByString(attr, code.c_str());
}

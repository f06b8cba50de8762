/*
 * Exports a dictionary as formatted XML, one file for each section that has entries. Export_XMLF
 * settles the formatting tag names and settings once, finds a path for each section and calls
 * zExportSectionXMLF, which joins a walk (CXMLF) to a generator (CXMLFGenerator). The walk turns
 * nodes and attributes into tags with the texts of their styles around them; the generator writes
 * tags, escaped text and line breaks. A stack of open names in the walk makes each end tag match
 * its start tag. The optional XSLT passes run on each finished file.
 */
#include "editor/formats/xmlfexport.h"

#include "editor/formats/xmlexportdialogs.h"
#include "Shared/localisation/translate.h"
#include "Shared/options/options.h"
#include "Shared/xslt/xsltpasses.h"
#include "quendle/base/debug.h"
#include "quendle/base/log.h"
#include "quendle/io/ioregistry.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/node.h"
#include "quendle/model/styles.h"
#include "quendle/runtime/properties.h"
#include "quendle/text/escape.h"
#include "quendle/text/format.h"
#include "quendle/text/path.h"
#include "quendle/text/utf.h"

const wchar_t* const XMLFEXPORTER_GUID = L"{B6541BA7-5DF4-439B-9748-D27C1B186AB4}";

namespace {

// The order is the index used in zsXMLFNames and in CXMLFGenerator::Name, so all three must change
// together.
const wchar_t* const kDefaultNames[8] = {L"Italic",   L"AlwaysItalic", L"Bold",     L"AlwaysBold",
                                         L"Underline", L"Superscript", L"Subscript", L"Strikeout"};

/// The name after `taken` (B or B<n>, of base B): B1, or B<n+1>.
std::wstring Bumped(const std::wstring& base, const std::wstring& taken)
{
    // What is left without the base is the number. With base Bold, the taken name Bold gives
    // Bold1, and Bold7 leaves 7 and gives Bold8.
    std::wstring rest = taken;
    for (size_t at; (at = rest.find(base)) != std::wstring::npos;)
        rest.erase(at, base.size());
    if (rest.empty())
        return base + L"1";
    long n = 0;
    // Characters other than digits are skipped. Digits are taken only while n is below 100000000,
    // so n stays at or below 999999999 and fits a 32-bit long.
    for (wchar_t c : rest)
        n = c >= L'0' && c <= L'9' && n < 100000000 ? n * 10 + (c - L'0') : n;
    return zStrFormat(L"%ls%ld", base.c_str(), n + 1);
}

}  // namespace

zsXMLFNames zXMLFFormattingNames(const zcDTD* dtd)
{
    zsXMLFNames names;
    for (size_t i = 0; i < names.size(); ++i)
        names[i] = kDefaultNames[i];
    // Without a DTD there is nothing to collide with, so the default names stand.
    if (!dtd)
        return names;
    auto* table = const_cast<zcDTD*>(dtd);
    // Passes over the DTD's elements until none equals a formatting name: a name bumped into one
    // that an earlier element carries is bumped again.
    for (bool changed = true; changed;) {
        changed = false;
        for (unsigned e = 0; e < table->GetNumElements(); ++e) {
            const zcElement* elem = table->GetElement(e);
            if (!elem)
                continue;
            const std::wstring name = elem->GetName();
            for (size_t i = 0; i < names.size(); ++i)
                if (names[i] == name) {
                    // Example: with the elements Bold1 and Bold in that order, the first pass
                    // passes Bold1, then meets Bold and renames the format to Bold1. The second
                    // pass meets Bold1 and makes it Bold2, and the third changes nothing. The
                    // search can stop at one match because the eight names have different bases
                    // and so never equal each other.
                    names[i] = Bumped(kDefaultNames[i], name);
                    changed = true;
                    break;
                }
        }
    }
    return names;
}

zsXMLFSettings zXMLFSettings(const zcProperties& options)
{
    zsXMLFSettings s;
    s.sEntryIDAttribute = options.GetString(L"/Exporters/XMLFormatted", L"ExportEntryID", L"");
    s.sReferenceTargetAttribute = options.GetString(L"/Exporters/XMLFormatted", L"ExportReferenceTargets", L"");
    // An empty name means that the attribute is not written, so it is left empty; only a name that
    // was set is made valid.
    for (std::wstring* name : {&s.sEntryIDAttribute, &s.sReferenceTargetAttribute})
        if (!name->empty())
            zMakeValidXMLName(*name);
    return s;
}

// ---- generator ----------------------------------------------------------------------------

CXMLFGenerator::CXMLFGenerator(const zsXMLFNames& names) : m_asNames(names)
{
    zDebugContextEnter(L"XMLFGenerator");
}

CXMLFGenerator::~CXMLFGenerator()
{
    zDebugContextLeave(L"XMLFGenerator");
}

// No XML declaration is written here. XML readers then take the file as UTF-8, which is what the
// text and tag methods produce.
void CXMLFGenerator::WriteHeader(const std::wstring&)
{
    OutStrA("<root>\n");
}

void CXMLFGenerator::WriteFooter()
{
    OutStrA("</root>\n");
}

void CXMLFGenerator::ParagraphBegin(const zcStyle*)
{
    // The flag suppresses the line break for the first paragraph after an entry. Later paragraphs
    // of the entry get one here besides the one from ParagraphEnd, which leaves an empty line
    // between neighbours.
    if (!m_bLineStart)
        OutStrA("\n");
    m_bLineStart = false;
}

void CXMLFGenerator::ParagraphEnd(const zcStyle*)
{
    OutStrA("\n");
}

void CXMLFGenerator::ParagraphB()
{
    OutStrA("\n");
}

void CXMLFGenerator::ArticleEnd(zcEntry*)
{
    m_bLineStart = true;
}

void CXMLFGenerator::WriteStr(std::wstring_view text)
{
    // Text is escaped here, while tags go straight to OutStrA; a tag sent through this method
    // would come out as text.
    if (!text.empty())
        OutStrA(zToUTF8(zEscapeXMLCharacters(text)));
}

const std::wstring& CXMLFGenerator::Name(zeInlineFormat format) const
{
    switch (format) {
    case zINLINE_ITALIC: return m_asNames[0];
    case zINLINE_ALWAYS_ITALIC: return m_asNames[1];
    case zINLINE_BOLD: return m_asNames[2];
    case zINLINE_ALWAYS_BOLD: return m_asNames[3];
    case zINLINE_UNDERLINE: return m_asNames[4];
    case zINLINE_SUPERSCRIPT: return m_asNames[5];
    case zINLINE_SUBSCRIPT: return m_asNames[6];
    // Strikeout has no case of its own: it shares the last slot with any format not listed above.
    default: return m_asNames[7];
    }
}

void CXMLFGenerator::BeginInline(zeInlineFormat format)
{
    OpenTag(Name(format));
}

void CXMLFGenerator::EndInline(zeInlineFormat format)
{
    CloseTag(Name(format));
}

// An empty attribute name gives a plain start tag. The value is a number and needs no escaping,
// but both names are written as given, so callers must pass valid XML names.
void CXMLFGenerator::OpenTag(const std::wstring& name, const std::wstring& attribute, unsigned long value)
{
    if (attribute.empty())
        OutStrA("<" + zToUTF8(name) + ">");
    else
        OutStrA("<" + zToUTF8(name) + " " + zToUTF8(attribute) + "='" + std::to_string(value) + "'>");
}

void CXMLFGenerator::CloseTag(const std::wstring& name)
{
    OutStrA("</" + zToUTF8(name) + ">");
}

// ---- walk ---------------------------------------------------------------------------------

CXMLF::CXMLF(const zsXMLFSettings& settings) : m_Settings(settings) {}

CXMLF::~CXMLF() = default;

CXMLFGenerator& CXMLF::Gen() const
{
    // The cast holds because zExportSectionXMLF hands Init a CXMLFGenerator; the walk must not be
    // run with another kind of generator.
    return *static_cast<CXMLFGenerator*>(GetOutputGenerator());
}

void CXMLF::Text(const std::wstring& text)
{
    if (!text.empty())
        Outs(text, true);
}

// Gives nodes of one name but different formatting different tags, when their style has a Lua
// modifier and differs from the base style. For Sense, the first such formatting gives Sense__1,
// another gives Sense__2, and a later node formatted like the first gets Sense__1 again. The
// numbers follow the order met in one walk, so they start afresh in each section's file.
std::wstring CXMLF::NameStyleVariant(const std::wstring& name, const zcStyle* style, const zcStyle* base)
{
    if (!style || style->GetLuaModifier().empty() || !base || style->SameFormatting(*base))
        return name;
    std::vector<std::unique_ptr<zcStyle>>& list = m_Variants[name];
    size_t index = 0;
    while (index < list.size() && !list[index]->SameFormatting(*style))
        ++index;
    if (index == list.size()) {
        auto copy = std::make_unique<zcStyleElement>();
        // Assigning through the zcStyle reference copies that part alone. The list needs its own
        // copy, since later nodes are compared with it after this call has ended.
        static_cast<zcStyle&>(*copy) = *style;
        list.push_back(std::move(copy));
    }
    return name + L"__" + std::to_wstring(index + 1);
}

void CXMLF::BeginElement(zcNode* node, const zcStyle* style)
{
    zcElement* elem = node ? node->GetElement() : nullptr;
    std::wstring name = elem ? elem->GetName() : L"node";
    zMakeValidXMLName(name);
    name = NameStyleVariant(name, style, GetStyles() && elem ? GetStyles()->FindElementStyle(elem) : nullptr);
    // Entries never count as paragraphs here. EndElement repeats this condition, and the two must
    // stay alike or line breaks lose their pairing.
    const bool paragraph = style && style->bParagraph && !(elem && elem->GetID() == ELEMID_ENTRY);
    if (paragraph)
        Gen().ParagraphBegin(style);
    if (style)
        Text(style->sBeforeO);
    // The ID goes on entry nodes, and the target's ID on reference nodes while a target is
    // current. Everything else, or an attribute name left empty, gets a plain tag.
    if (!m_Settings.sEntryIDAttribute.empty() && node && node->GetClassType() == NODE_ENTRY)
        Gen().OpenTag(name, m_Settings.sEntryIDAttribute, (unsigned long)node->GetID());
    else if (!m_Settings.sReferenceTargetAttribute.empty() && node && node->GetClassType() == NODE_REFERENCES &&
             GetCurrentReferenceTarget())
        Gen().OpenTag(name, m_Settings.sReferenceTargetAttribute,
                      (unsigned long)GetCurrentReferenceTarget()->GetID());
    else
        Gen().OpenTag(name);
    if (style)
        Text(style->sBeforeI);
    // Stored with its variant suffix, so that the end tag repeats exactly what was opened.
    m_asOpen.push_back(name);
}

void CXMLF::EndElement(zcNode* node, const zcStyle* style)
{
    zcElement* elem = node ? node->GetElement() : nullptr;
    if (style)
        Text(style->sAfterI);
    // Taking the last item of an empty vector is undefined, so an end without a begin writes no
    // tag.
    if (!m_asOpen.empty()) {
        Gen().CloseTag(m_asOpen.back());
        m_asOpen.pop_back();
    }
    if (style)
        Text(style->sAfterO);
    if (style && style->bParagraph && !(elem && elem->GetID() == ELEMID_ENTRY))
        Gen().ParagraphEnd(style);
}

void CXMLF::BeginAttribute(zcNode* node, zcElement* elem, const zcAttribute* attr, const zcStyle* style,
                           const std::wstring& value)
{
    // Element Sense with attribute Number gives Sense.Number, before the name is made valid. A
    // missing element or attribute leaves its side of the dot empty.
    std::wstring name = std::wstring(elem ? elem->GetName() : L"") + L"." + (attr ? attr->GetName() : L"");
    zMakeValidXMLName(name);
    name = NameStyleVariant(name, style, GetStyles() && elem && attr ? GetStyles()->FindAttributeStyle(elem, attr) : nullptr);
    if (style && style->bParagraph)
        Gen().ParagraphBegin(style);
    if (style)
        Text(style->sBeforeO);
    Gen().OpenTag(name);
    if (style)
        Text(style->sBeforeI);
    m_asOpen.push_back(name);
}

void CXMLF::EndAttribute(zcNode* node, zcElement* elem, const zcAttribute* attr, const zcStyle* style)
{
    if (style)
        Text(style->sAfterI);
    if (!m_asOpen.empty()) {
        Gen().CloseTag(m_asOpen.back());
        m_asOpen.pop_back();
    }
    if (style)
        Text(style->sAfterO);
    if (style && style->bParagraph)
        Gen().ParagraphEnd(style);
}

// ---- export -------------------------------------------------------------------------------

bool zExportSectionXMLF(zcDocument* doc, zcLanguage* section, const std::wstring& path, const SExportOptions& options,
                        const zsXMLFNames& names, const zsXMLFSettings& settings, std::wstring* error)
{
    if (!doc || !section || path.empty())
        return false;
    zcDocumentReadLock lock(doc);
    // Declared before the walk and so destroyed after it, because the walk is given a pointer to
    // it.
    CXMLFGenerator gen(names);
    gen.SetDoc(doc);
    CXMLF walk(settings);
    walk.SetProgress(options.pProgress);
    if (!walk.Init(path, options, &gen) || !walk.IsInitialized()) {
        if (error)
            *error = L"Cannot write " + path;
        return false;
    }
    walk.Export(section);
    if (!walk.Done()) {
        // A cancelled walk returns false with the error left empty; Export_XMLF relies on that to
        // tell a cancel from a failure.
        if (error && !walk.WasCancelled())
            *error = L"Cannot write " + path;
        return false;
    }
    return true;
}

std::wstring zXMLFDefaultFileName(zcDictionary* dict, zcLanguage* section, int index)
{
    const wchar_t* dictName = dict ? dict->GetDatabaseName() : nullptr;
    const wchar_t* sectionName = section ? section->GetName() : nullptr;
    // Both names are needed for the combined form; otherwise the place counted from one is used,
    // so index 0 gives 1.xml.
    std::wstring name = dictName && *dictName && sectionName && *sectionName
                            ? zStrFormat(L"%ls - %ls", dictName, sectionName)
                            : zStrFormat(L"%d", index + 1);
    name += L".xml";
    return zMakeValidFilename(name);
}

// Returns 1 when done or when there was nothing to export, 0 when cancelled and -1 on failure.
// Files already written for earlier sections stay in the last two cases.
int Export_XMLF(zcDocument* doc, const SExportOptions& options, void* extra)
{
    moLog("Export_XMLF");
    zcDictionary* dict = doc ? doc->GetDictionary() : nullptr;
    if (!dict)
        return -1;
    // With a target path the export asks nothing: no chooser opens, and an empty dictionary is not
    // announced.
    const std::wstring* target = zExportTargetPath(extra);
    auto* request = static_cast<zsExportRequest*>(extra);
    auto fail = [&](const std::wstring& text) {
        if (request && request->pErrors)
            request->pErrors->push_back(text);
        return -1;
    };
    int total = 0;
    for (int s = 0; s < dict->GetNumLanguages(); ++s)
        total += dict->GetLanguage(s)->GetNumEntries();
    if (total == 0) {
        if (!target)
            zXMLExportInform(zTranslate("MESSAGE_NOTHING_TO_DO"), zTranslate("MESSAGE_NOTHING_TO_DO"));
        return 1;
    }
    const zsXMLFNames names = zXMLFFormattingNames(doc->GetDTD());
    zcOptions* store = zGetOptions();
    const zsXMLFSettings settings = store ? zXMLFSettings(*store) : zsXMLFSettings{};
    const int count = dict->GetNumLanguages();
    bool first = true;
    for (int s = 0; s < count; ++s) {
        zcLanguage* section = dict->GetLanguage(s);
        // Empty sections get no file. This is why `first` is tracked apart from s: if section 0 is
        // empty, section 1 is written to the target path.
        if (section->GetNumEntries() < 1)
            continue;
        std::wstring path;
        if (target) {
            // The first section at the target, the others beside it under their names.
            std::wstring beside = section->GetName() && *section->GetName() ? std::wstring(section->GetName())
                                                                            : std::to_wstring(s + 1);
            beside += L".xml";
            path = first ? *target : zPathCombine(zFilenameGetPath(*target), zMakeValidFilename(beside));
        } else {
            // The catalogue text names the section ("%s") and its place ("%d of %d"); it is
            // filled in, never used as a format.
            std::wstring title = zTranslateWith("EXPORT_CHOOSE_FILE", section->GetName() ? section->GetName() : L"");
            // Each round fills the first "%d" still there, so the place must come before the
            // count. For s = 1 of 3 sections, "%d of %d" becomes "2 of 3"; empty sections are
            // counted in both numbers.
            for (const int n : {int(s) + 1, int(count)})
                if (const size_t at = title.find(L"%d"); at != std::wstring::npos)
                    title.replace(at, 2, std::to_wstring(n));
            const zsXMLExportDialogs& dialogs = zGetXMLExportDialogs();
            // Without an installed chooser the export ends as if the user had cancelled.
            if (!dialogs.pChooseSectionFile || !dialogs.pChooseSectionFile(title, zXMLFDefaultFileName(dict, section, s), path))
                return 0;
        }
        first = false;
        moLog("Export_XMLF: Export section START");
        std::wstring error;
        if (!zExportSectionXMLF(doc, section, path, options, names, settings, &error)) {
            if (options.pProgress && error.empty())
                return 0;  // cancelled in the progress: the earlier file stays
            return fail(error.empty() ? L"Cannot write " + path : error);
        }
        moLog("Export_XMLF: zOptionallyDoXSLTTransforms");
        std::wstring report;
        // Runs once the section's file is finished and that export's read lock is released. A
        // report joins the errors but does not change the result or stop the remaining sections.
        zOptionallyDoXSLTTransforms(doc, path, report);
        if (!report.empty() && request && request->pErrors)
            request->pErrors->push_back(report);
        moLog("Export_XMLF: Export section DONE");
    }
    moLog("Export_XMLF: Done");
    return 1;
}

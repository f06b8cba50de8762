/*
 * Writes a dictionary as a package of SQL scripts with a styles.css beside them and, when a
 * publish URL is set, hands the package to an upload. zExportOnlineDictionary builds one
 * COnlineExporter, and Run takes it through its steps: settings and IDs are checked and the user
 * is asked before the writer opens, then the sections go one after another through that same
 * writer. AssignIDs has to come before the sections, because their rows and links take their
 * numbers from the tables it fills. Results are 1 for done, 0 for stopped and -1 for failed.
 */
#include "editor/publishing/onlineexporter.h"

#include <algorithm>
#include <set>

#include "Shared/localisation/translate.h"
#include "editor/publishing/onlineindex.h"
#include "editor/publishing/onlineupload.h"
#include "quendle/base/globals.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/filter.h"
#include "quendle/model/mask.h"
#include "quendle/model/query.h"
#include "quendle/model/references.h"
#include "quendle/model/style.h"
#include "quendle/model/styles.h"
#include "quendle/filter/nodefilter.h"
#include "quendle/io/ioregistry.h"
#include "quendle/runtime/progress.h"
#include "quendle/runtime/properties.h"
#include "quendle/text/format.h"
#include "quendle/text/path.h"
#include "quendle/text/stream.h"
#include "quendle/text/strings.h"
#include "quendle/text/utf.h"

// Read once in Run. When it is on, the title ID goes up by one after each section, so base 5 gives
// 5, 6, 7.
const wchar_t* const kOnlineAutoIncrementTitleID = L"AutoIncrementTitleIDForEachSection";
const wchar_t* const ONLINEEXPORTER_GUID_TEXT = L"{4DFE2F97-20DA-42DF-AC92-0D8FD8A9F779}";

namespace {

// Asks nothing; messages go to the log.
class CUnattendedOnlineExportUI : public zcOnlineExportUI
{
public:
    bool IsInteractive() const override { return false; }
    // CheckPublishURL and AskUser look at IsInteractive before they ask, so neither of them
    // depends on this answer.
    bool Confirm(const std::wstring&) override { return true; }
    bool AskPassword(std::wstring&) override { return false; }
    void ShowMessage(const std::wstring& text) override { moLog(L"Online export: %ls", text.c_str()); }
};

// Not owned. While it is null, zExportOnlineDictionary uses a local unattended UI instead.
zcOnlineExportUI* g_pOnlineExportUI = nullptr;

const wchar_t* const kWarningLine =
    L"WARNING: The DropTables and/or CreateTables options are on. This will first delete/clear ALL titles if this is "
    L"a multi-title database! You should normally only use these options the first time you publish a title to a "
    L"Zedra Online website, or to delete/reset all titles. Please make sure this is what you want before "
    L"proceeding.";
const wchar_t* const kExclamations = L"!!!!!!!!!!!!!!!!!!";

std::wstring WarningBlock()
{
    return std::wstring(kExclamations) + L"\r\n" + kWarningLine + L"\r\n" + kExclamations + L"\r\n";
}

const char* YN(bool b) { return b ? "Y" : "N"; }

// A term entry's terms: the display texts of the term field's values, in document order.
std::vector<std::wstring> TermTexts(zcDocument* doc, zcEntry* entry, const zcAttributeDesc& desc)
{
    std::vector<std::wstring> out;
    zcDTD* dtd = doc->GetDTD();
    zcElement* elem = dtd ? dtd->GetElementByID(desc.elemID) : nullptr;
    zcAttribute* attr = elem ? elem->FindAttributeByID(desc.attrID) : nullptr;
    // A field whose element or attribute is missing from the DTD gives an empty list, not an
    // error.
    if (!attr)
        return out;
    std::vector<zcNode*> nodes;
    entry->FindDescendantsOfElementType(desc.elemID, nodes);
    for (zcNode* n : nodes) {
        // Values with an empty display text are dropped, so they produce neither a list row nor a
        // stray separator in Headword.
        std::wstring text = n->GetAttributeDisplayAsString(attr);
        if (!text.empty())
            out.push_back(text);
    }
    return out;
}

// The term field pairs whose element and attribute exist.
std::vector<zcAttributeDesc> TermFields(zcDocument* doc)
{
    std::vector<zcAttributeDesc> out;
    zcSpecialType* special = doc->FindSpecial(SPECIAL_TERM_TERM, false);
    zcDTD* dtd = doc->GetDTD();
    if (!special || !dtd)
        return out;
    for (const zcAttributeDesc& d : special->aDesc) {
        zcElement* elem = dtd->GetElementByID(d.elemID);
        if (elem && elem->FindAttributeByID(d.attrID))
            out.push_back(d);
    }
    return out;
}

}  // namespace

// A null record leaves the default options in place. ExportOptions is set after the record is
// copied, because the copy replaces the whole structure and would otherwise overwrite it.
COnlineExporter::COnlineExporter(zcDocument* doc, const SOnlineExportOptions* record, const SExportOptions& options,
                                 zcOnlineExportUI& ui)
    : m_pDoc(doc), m_UI(ui)
{
    if (record)
        m_Options = *record;
    m_Options.ExportOptions = options;
}

COnlineExporter::~COnlineExporter() = default;

// Keeps the first error only, as later ones tend to follow from it, but logs each. It returns
// false so that bool methods can return it directly; int methods write `return Fail(...), -1`,
// where the comma discards the false and yields -1.
bool COnlineExporter::Fail(const std::wstring& text)
{
    if (m_sError.empty())
        m_sError = text;
    moLog(L"Online export: %ls", text.c_str());
    return false;
}

int COnlineExporter::Run()
{
    if (!m_pDoc || !m_pDoc->GetDictionary())
        return Fail(L"There is no dictionary to publish."), -1;
    // Checked before anything touches the output folder. The result is 0, not -1, so the caller's
    // error list stays empty; the user has already been told through ShowMessage.
    if (zOnlineUploadRunning()) {
        const std::wstring text = L"An upload of a publishing package is still running. Please wait until it has "
                                  L"finished, then export again. Nothing was written.";
        m_UI.ShowMessage(text);
        Fail(text);
        return 0;
    }
    if (const int rc = CheckPublishURL(); rc != 1)
        return rc;
    // Both steps run before the writer opens, so bad settings or IDs end the run without a script
    // having been written.
    if (!Prepare() || !AssignIDs())
        return -1;
    if (!AskUser())
        return 0;
    LogSettings();
    if (!m_Writer.Open(m_sFolder, zOnlineSetNames(m_Options)) ||
        !m_Writer.Play(zOnlineFirstScript(m_Options, m_Schema)))
        return Fail(m_Writer.Error()), -1;
    // The result is not looked at: a stylesheet that cannot be written is a visible warning, and
    // the scripts are still produced.
    WriteCSS();
    moLog("******>> Langs[%d]", m_Schema.nConfigurations);
    zcDictionary* dict = m_pDoc->GetDictionary();
    zcProperties* props = m_pDoc->GetProperties();
    const bool autoIncrement = props && props->GetBool(L"OnlinePublishing", kOnlineAutoIncrementTitleID, false);
    // The list position is set once for the whole run and goes on counting across sections. A base
    // of 0 starts it at 1.
    m_nListPosition = m_Options.EntryIDBase ? (int64_t)m_Options.EntryIDBase : 1;
    for (int i = 0; i < dict->GetNumLanguages(); ++i) {
        const int rc = ExportSection(i, dict->GetLanguage(i));
        // Comes after the section, whose rows have then been written with the old number. Sections
        // without entries use up a title ID too.
        if (autoIncrement)
            ++m_nTitleID;
        if (rc < 0)
            return -1;
        // A cancelled run closes the writer but gets no last script, keeps the stale files and
        // does not upload.
        if (rc == 0) {
            moLogVisibleWarning("USER CANCEL AT SECTION: %d", i + 1);
            m_Writer.Close();
            return 0;
        }
    }
    if (!m_Writer.Play(zOnlineLastScript(m_Options, m_Schema)) || !m_Writer.Close())
        return Fail(m_Writer.Error()), -1;
    // Only reached once the last script is written and the writer has closed without error, so a
    // failed run removes nothing here.
    m_Writer.RemoveStaleFiles();
    Upload();
    return 1;
}

// Returns 1 to go on, 0 when the user declines and -1 when the URL is refused. An empty URL means
// a package without upload and passes at once.
int COnlineExporter::CheckPublishURL()
{
    const std::wstring& url = m_Options.PublishURL;
    if (url.empty())
        return 1;
    const std::wstring shown = zRedactCredentials(url);
    switch (zOnlineUploadURLUse(url)) {
    case zeUploadURLUse::Allowed:
        return 1;
    case zeUploadURLUse::Refused:
        m_UI.ShowMessage(L"The publish URL " + shown + L" is not an http or https address. Nothing was written.");
        return Fail(L"The publish URL " + shown + L" is not an http or https address. Nothing was written."), -1;
    case zeUploadURLUse::Ask:
        break;
    }
    const std::wstring why = L"The publish URL " + shown +
                             L" is not encrypted (http, not https): the publish password would cross the network "
                             L"in the clear.";
    // Without a user there is nobody to accept the risk, so this case is an error and the UI's
    // Confirm is not consulted.
    if (!m_UI.IsInteractive())
        return Fail(why + L" Such an upload is refused without user interaction. Nothing was written."), -1;
    if (!m_UI.Confirm(why + L"\r\n\r\nSend the package and the password over it anyway?"))
        return 0;
    return 1;
}

void COnlineExporter::Upload()
{
    if (m_Options.PublishURL.empty())
        return;
    // The upload is built from the writer's file list, so this has to come after the writer has
    // closed.
    auto upload = std::make_unique<zcOnlineUpload>(Files(), m_Options.PublishURL, m_Options.PublishURLPassword,
                                                   zCleanTablePrefix(m_Options.TablePrefix));
    // Follows the constructor call, which still needs the password. The characters are overwritten
    // first because clear() alone only resets the length.
    std::fill(m_Options.PublishURLPassword.begin(), m_Options.PublishURLPassword.end(), L'\0');
    m_Options.PublishURLPassword.clear();
    // An empty package ends here without a window or a message.
    if (upload->Tally().Total() == 0)
        return;
    m_UI.Upload(std::move(upload));
}

// The default for UIs without a window of their own: it blocks until the upload ends, joins any
// warnings into one message with a line each, and then runs the upload hook.
void zcOnlineExportUI::Upload(std::unique_ptr<zcOnlineUpload> upload)
{
    upload->Wait();
    if (upload->Tally().HasErrors()) {
        std::wstring text;
        for (const std::wstring& line : upload->Tally().FinishWarnings())
            text += (text.empty() ? L"" : L"\n") + line;
        ShowMessage(text);
    }
    // The upload object is destroyed before the hook is called, so the hook runs with this upload
    // already gone.
    upload.reset();
    if (std::wstring why = zRunOnlineUploadHook(); !why.empty())
        ShowMessage(why);
}

// Turns the options into the run's working state: folder, schema, title ID and styles. Apart from
// creating the output folder it writes nothing, and AssignIDs and ExportSection rely on its
// results.
bool COnlineExporter::Prepare()
{
    m_sFolder = m_Options.OutputFolder;
    zStrPathAddBackslash(m_sFolder);
    if (!zFolderExists(m_sFolder))
        zMkdir(m_sFolder);
    // The folder is tested again instead of trusting zMkdir's result, so a folder that appeared in
    // any way is accepted.
    if (!zFolderExists(m_sFolder)) {
        m_UI.ShowMessage(L"Error: Output folder does not exist");
        return Fail(L"Error: Output folder does not exist: " + m_sFolder);
    }
    if (std::wstring why = zCheckOnlineSQLSettings(m_Options); !why.empty())
        return Fail(why + L" Nothing was written.");
    m_Schema.sPrefix = zToUTF8(zCleanTablePrefix(m_Options.TablePrefix));
    // At least one configuration, so a dictionary without language configurations still gets one
    // pass over its entries: 0 gives 1, 1 gives 1, 3 gives 3.
    m_Schema.nConfigurations = std::max<int>(1, (int)m_Options.LanguageConfigurations.size());
    m_Options.IsTermDocument = zIsTermDocument(m_pDoc);
    m_Schema.bEntryList = m_Options.WantsEntryList();
    m_nTitleID = m_Options.TitleID;
    // The run's own copy of the style set: the named one, else the current one.
    const zcStyles* source = m_pDoc->GetCurrentStyles();
    // The first set with exactly this name wins. A name that matches no set falls back to the
    // current set without a message.
    if (!m_Options.StyleSet.empty())
        for (unsigned i = 0; i < m_pDoc->GetNumStyleSets(); ++i)
            if (const zcStyles* s = m_pDoc->GetStyleSet(i); s && s->GetName() && m_Options.StyleSet == s->GetName()) {
                source = s;
                break;
            }
    // Cloned because ExportSection changes the entry's background colour while it runs; the
    // document's own set must not see that. Without a source m_pStyles stays null, which later
    // steps test for.
    if (source)
        m_pStyles.reset(zCloneStyleSet(source, source->GetName() ? source->GetName() : L""));
    return true;
}

// Gives every entry its published ID, either by counting up from EntryIDBase or from the ID query,
// and its title ID if there is a title query. It goes through all sections even after a problem,
// so that one message can report them together, and fails if there was any.
bool COnlineExporter::AssignIDs()
{
    const zsOnlineIDRange range = zOnlineIDRange(m_Options);
    zcDictionary* dict = m_pDoc->GetDictionary();
    int64_t next = m_Options.EntryIDBase;
    std::unordered_map<int64_t, zcEntry*> used;
    std::vector<std::wstring> bad;
    // Caps the message at 20 entries and one "..." line, while `problems` goes on counting. With
    // 25 bad entries the text says 25, lists 20 and ends with the dots.
    auto complain = [&](zcEntry* e, const std::wstring& why) {
        if (bad.size() < 20)
            bad.push_back(L"  " + Headword(m_pDoc, e) + L": " + why);
        else if (bad.size() == 20)
            bad.push_back(L"  ...");
    };
    size_t problems = 0, total = 0;
    for (int s = 0; s < dict->GetNumLanguages(); ++s)
        total += (size_t)dict->GetLanguage(s)->GetNumEntries();
    m_EntryIDs.reserve(total);
    m_Places.reserve(total);
    // Without a query the IDs count up and cannot repeat.
    const bool queried = !m_Options.EntryIDQuery.empty();
    if (queried)
        used.reserve(total);
    m_aSectionIDs.assign((size_t)dict->GetNumLanguages(), {});
    for (int s = 0; s < dict->GetNumLanguages(); ++s) {
        zcLanguage* section = dict->GetLanguage(s);
        m_aSectionIDs[(size_t)s].assign((size_t)section->GetNumEntries(), 0);
        // `next` advances in the loop header, so a null entry or one with a problem still uses up
        // its number. With base 100 and a null third entry the IDs are 100, 101, 103.
        for (int i = 0; i < section->GetNumEntries(); ++i, ++next) {
            zcEntry* e = section->GetEntry(i);
            if (!e)
                continue;
            int64_t id = next;
            // The query's text replaces the counted ID. Text that is not a number, including an
            // empty result, is a problem for that entry and does not fall back to the count.
            if (queried) {
                const std::wstring text = zQueryS(e, m_Options.EntryIDQuery);
                if (!zParseInt64(text, id)) {
                    ++problems;
                    complain(e, L"the entry ID query gave \"" + text + L"\", not a whole number");
                    continue;
                }
            }
            if (id < range.nFirst || id > range.nLast) {
                ++problems;
                complain(e, zStrFormat(L"entry ID %lld lies outside the title's range", (long long)id));
                continue;
            }
            // emplace leaves the first holder in place, so the complaint is about the later entry
            // and names the earlier one. If A and B both give 7, B is reported as clashing with A.
            if (queried)
                if (auto [it, added] = used.emplace(id, e); !added) {
                    ++problems;
                    complain(e, zStrFormat(L"entry ID %lld is also the ID of \"%ls\"", (long long)id,
                                           Headword(m_pDoc, it->second).c_str()));
                    continue;
                }
            // The same ID is stored three ways: by node ID for the generator's links, by entry
            // pointer together with section and position, and by section and position alone. All
            // three must be filled together.
            m_EntryIDs[(unsigned)e->GetID()] = (int)id;
            m_Places[e] = {id, s, i};
            m_aSectionIDs[(size_t)s][(size_t)i] = id;
            if (!m_Options.TitleIDQuery.empty()) {
                const std::wstring text = zQueryS(e, m_Options.TitleIDQuery);
                int64_t title = 0;
                // A title ID has to fit an unsigned 32-bit number, 0 and 4294967295 included.
                if (!zParseInt64(text, title) || title < 0 || title > 4294967295LL) {
                    ++problems;
                    complain(e, L"the title ID query gave \"" + text + L"\", not a title number");
                    continue;
                }
                m_TitleIDs[(unsigned)e->GetID()] = title;
            }
        }
    }
    // Each problem above skips to the next entry, so the count is one of entries, not of separate
    // faults.
    if (problems == 0)
        return true;
    std::wstring text = zStrFormat(L"%zu entries cannot be published: entry IDs must be whole numbers, unique, and "
                                   L"lie in the title's range %lld to %lld (EntryIDBase %u, EntryIDMax %u%ls). "
                                   L"Nothing was written.",
                                   problems, (long long)range.nFirst, (long long)range.nLast, m_Options.EntryIDBase,
                                   m_Options.EntryIDMax,
                                   m_Options.EntryIDQuery.empty() ? L"" : (L", EntryIDQuery " + m_Options.EntryIDQuery).c_str());
    for (const std::wstring& b : bad)
        text += L"\n" + b;
    return Fail(text);
}

// Without a URL or without a user it agrees at once. Otherwise one Yes is needed, and a second one
// when tables will be dropped or created. False means the user declined, which Run returns as 0.
bool COnlineExporter::AskUser()
{
    if (m_Options.PublishURL.empty() || !m_UI.IsInteractive())
        return true;
    const bool dangerous = m_Options.OutputDropTables || m_Options.OutputCreateTables;
    std::wstring text = L"You are about to upload/publish this database to:\r\n\r\n";
    text += L"URL: " + m_Options.PublishURL + L"\r\n";
    text += L"Table prefix: " + zCleanTablePrefix(m_Options.TablePrefix) + L"\r\n";
    text += zStrFormat(L"Title ID [base]: %u\r\n", m_Options.TitleID);
    text += zStrFormat(L"Entry ID [base]: %u\r\n", m_Options.EntryIDBase);
    text += std::wstring(g_bEnableExperimentalXRefs ? L"EXPERIMENTAL_XREFS: ON" : L"") + L"\r\n";
    text += std::wstring(m_Options.OutputDropTables ? L"Drop tables: ON" : L"") + L"\r\n";
    text += std::wstring(m_Options.OutputCreateTables ? L"Recreate tables: ON" : L"") + L"\r\n";
    if (dangerous)
        text += WarningBlock();
    text += L"\r\n" + zTranslate("GENERIC_CONFIRM_DANGEROUS");
    if (!m_UI.Confirm(text))
        return false;
    if (dangerous && !m_UI.Confirm(WarningBlock() + L"\r\n" + zTranslate("GENERIC_CONFIRM_DANGEROUS")))
        return false;
    // Asked only after the confirmations, and only if the options carry no password. Cancelling
    // the prompt does not stop the run; the password just stays empty.
    if (m_Options.PublishURLPassword.empty()) {
        std::wstring password;
        if (m_UI.AskPassword(password))
            m_Options.PublishURLPassword = password;
    }
    return true;
}

// Into the log only: a box raised here would come up at the first progress update and hold the
// entries pass until answered.
void COnlineExporter::LogSettings()
{
    const SOnlineExportOptions& o = m_Options;
    moLog("SETTINGS");
    moLog(L"Table name prefix: %ls", zCleanTablePrefix(o.TablePrefix).c_str());
    moLog(L"Publish URL: %ls", o.PublishURL.c_str());
    moLog("Title ID [Base]: %u", o.TitleID);
    moLog("Entry ID [Base]: %u", o.EntryIDBase);
    moLog("Drop tables: %s", YN(o.OutputDropTables));
    moLog("Create tables: %s", YN(o.OutputCreateTables));
    moLog("Delete entries: %s", YN(o.OutputDeleteEntries));
    moLog("Update indexes: %s", YN(o.UpdateIndexes));
    moLog(L"Charset: %ls", o.Charset.c_str());
    moLog(L"TableCharset: %ls", o.TableCharset.c_str());
    moLog(L"TableCollation: %ls", o.TableCollation.c_str());
    moLog("Index Prefixes: %d", (int)o.Prefixes.size());
    for (const std::wstring& p : o.Prefixes)
        moLog(L"Prefix:%ls", p.c_str());
    moLog("Index Suffixes: %d", (int)o.Suffixes.size());
    for (const std::wstring& p : o.Suffixes)
        moLog(L"Suffix:%ls", p.c_str());
    for (const auto& [from, to] : o.Replacements)
        moLog(L"Replacement:[%ls]->[%ls]", from.c_str(), to.c_str());
    moLog("Index Headword Regex Splitters: %d", (int)o.HeadwordRegexSplitters.size());
    for (const std::wstring& p : o.HeadwordRegexSplitters)
        moLog(L"Headword Regex Splitter:%ls", p.c_str());
}

bool COnlineExporter::WriteCSS()
{
    moLog("CSS");
    COnlineGenerator gen(m_Options);
    // Applied before the CSS is generated, because GenerateCSS is called on the class and receives
    // only the style set, not `gen`.
    gen.ApplyExportSwitches();
    const std::string css = zcHTMLGenerator::GenerateCSS(m_pStyles.get());
    zcFileOutStream out(m_sFolder + L"styles.css");
    // The order matters: Commit is reached only when the file is open and every byte was accepted,
    // so a short write is not committed.
    if (!out.IsOpened() || out.Write(css) != css.size() || !out.Commit()) {
        moLogVisibleWarning("Failed to create styles.css");
        return false;
    }
    return true;
}

// Builds the plain headword used in entry rows and in messages. Term documents join all their
// terms with " / ", others take the lemma sign. "%bha+nd%b" with homonym number 2 becomes "hand
// 2".
std::wstring COnlineExporter::Headword(zcDocument* doc, zcEntry* entry)
{
    std::wstring text;
    if (zIsTermDocument(doc)) {
        for (const zcAttributeDesc& d : TermFields(doc))
            for (const std::wstring& t : TermTexts(doc, entry, d))
                text += (text.empty() ? L"" : L" / ") + t;
    } else {
        text = entry->GetLemmaSignL();
    }
    // Entities are expanded first, so that codes and marks which come out of an entity are removed
    // by the steps below as well.
    text = zExpandEntities(doc->GetDTD(), text);
    if (text.find(L'%') != std::wstring::npos) {
        for (const wchar_t* code : {L"%i", L"%b", L"%u", L"%s", L"%l", L"%I", L"%B"})
            zStrReplaceW(text, code, L"");
        // This code becomes a space, not nothing, so the words on either side of it do not run
        // together.
        zStrReplaceW(text, L"%n", L" ");
    }
    zStrReplaceW(text, L"+", L"");
    zStrReplaceW(text, L"\u00B7", L"");
    if (entry->GetHomNum() > 0)
        text += zStrFormat(L" %d", entry->GetHomNum());
    // Trimming comes last, so an entry with an empty text and homonym number 2 gives "2", without
    // the leading space.
    zStrTrimR(text);
    zStrTrimL(text);
    return text;
}

// Decides whether an entry is published; the entry, reference and list passes all use it, so they
// agree on the set. Masks, mask conditions, the incomplete mark and the filter can each rule an
// entry out. Null styles skip the mask test, and a negative section skips the filter.
bool COnlineExporter::EntryPasses(zcDocument* doc, int section, zcEntry* entry, const SExportOptions& options,
                                  const zcStyles* styles)
{
    if (!entry)
        return false;
    if (styles && zIsMasked(entry, styles))
        return false;
    if (options.pMaskConditions && options.pMaskConditions->match(entry))
        return false;
    if (!options.bIncludeIncomplete && entry->GetAttributeIByID(ATTRID_ENTRY_INCOMPLETE) != 0)
        return false;
    if (options.bUseFilter && section >= 0)
        if (zcFilter* filter = doc->GetCurrentFilter((unsigned)section); filter && !filter->Pass(entry, nullptr))
            return false;
    return true;
}

// Gives 0 for an entry that AssignIDs did not record.
int64_t COnlineExporter::EntryIDOf(zcEntry* entry) const
{
    auto it = m_Places.find(entry);
    return it == m_Places.end() ? 0 : it->second.nID;
}

int64_t COnlineExporter::TitleIDOf(zcEntry* entry) const
{
    // Without a title query the table is empty and the current title ID holds for all entries.
    // That value can change between sections, so it is read at the time of the call.
    if (m_TitleIDs.empty())
        return m_nTitleID;
    auto it = m_TitleIDs.find((unsigned)entry->GetID());
    return it == m_TitleIDs.end() ? m_nTitleID : it->second;
}

// False without a progress object. Report uses the pointer unchecked and must therefore only be
// called after this has returned true.
bool COnlineExporter::ProgressDue() const
{
    zcProgress* progress = m_Options.ExportOptions.pProgress;
    return progress && progress->ShouldUpdate();
}

bool COnlineExporter::Report(int counter, const std::wstring& text)
{
    // Capped because m_nProgressMax is an estimate made before the section starts.
    return m_Options.ExportOptions.pProgress->Update(std::min(counter, m_nProgressMax), text);
}

// Writes one section: entries per configuration, references, indexes and then the entry list. An
// empty or null section counts as done and starts no file. 0 means cancelled, -1 that writing
// failed.
int COnlineExporter::ExportSection(int index, zcLanguage* section)
{
    const int n = section ? section->GetNumEntries() : 0;
    if (n == 0)
        return 1;
    SExportOptions so = m_Options.ExportOptions;
    so.bNotes = so.bTimestamps = so.bUsernames = so.bIncompleteMarker = so.bFrequency = so.bNoTransforms = false;
    so.bHyperlink = so.bEntities = so.bUnderlineLinks = true;
    // The single-entry exporters get these options, and they must not report progress of their
    // own; this run reports through m_Options instead.
    so.pProgress = nullptr;
    // The search tables leave out what the published entry leaves out (the export's own field
    // list) and the fields unticked on the options page, which only the search tables obey.
    m_aExcluded = so.apExclude;
    // Fields already in the export's list are not added twice.
    for (const zcAttribute* a : m_Options.ExcludedAttributes)
        if (std::find(m_aExcluded.begin(), m_aExcluded.end(), a) == m_aExcluded.end())
            m_aExcluded.push_back(const_cast<zcAttribute*>(a));
    COnlineGenerator gen(m_Options);
    gen.ApplyExportSwitches();
    gen.SetEntryIDMap(&m_EntryIDs);
    gen.SetStyles(m_pStyles.get());
    moLog("******>> Entries");
    const int configs = m_Schema.nConfigurations;
    // Entries per configuration, references, the main index and each client field's index.
    zcDictionary* dict = m_pDoc->GetDictionary();
    const size_t fields = zOnlineIndexRules(dict ? dict->GetDatabaseNameL() : std::wstring(), m_Options.ClientMarkerA,
                                            m_Options.ClientMarkerB)
                              .aFields.size();
    // With 1000 entries, 2 configurations and 5 client fields this is 1000 * (2 + 2 + 1 + 5) =
    // 10000.
    m_nProgressMax = n * (configs + 2 + 1 + (int)fields);
    if (zcProgress* progress = m_Options.ExportOptions.pProgress)
        progress->Init(zTranslate("DOC_SAVING"), L"", m_nProgressMax, 239);
    // The entry element's background is not part of a published entry: cleared in the run's copy.
    std::wstring background;
    if (m_pStyles)
        if (zcStyle* style = m_pStyles->FindElementStyleByID(ELEMID_ENTRY)) {
            background = style->GetColourB();
            style->SetColourB(L"");
        }
    int counter = 0;
    for (int k = 0; k < configs; ++k) {
        const std::string suffix = configs <= 1 ? std::string() : std::to_string(k);
        moLog("******>> Entries: Language configuration %d (%s)", k, suffix.c_str());
        moLog("Entries(%d)", n);
        // Each configuration's rows begin in a file of their own.
        m_Writer.NextFile();
        for (int i = 0; i < n; ++i) {
            // Counted before the entry is tested, so skipped entries move the progress on as well.
            ++counter;
            if (!Tick(counter,
                      [&] { return zStrFormat(L"Generating entries [view %d/%d]: %d/%d", k + 1, configs, i + 1, n); })) {
                if (m_pStyles && !background.empty())
                    if (zcStyle* style = m_pStyles->FindElementStyleByID(ELEMID_ENTRY))
                        style->SetColourB(background.c_str());
                return 0;
            }
            zcEntry* e = section->GetEntry(i);
            if (!EntryPasses(m_pDoc, index, e, so, m_pStyles.get()))
                continue;
            // Every entry gets a fresh stream and exporter, so the string read after Done holds
            // this article alone.
            zcMemoryOutStream out;
            COnlineExport exporter;
            exporter.SetStyles(m_pStyles.get());
            exporter.Init(out, so, &gen);
            exporter.SetLanguage(section);
            exporter.WriteArticle(e);
            exporter.Done();
            if (!m_Writer.Statement(
                    zOnlineEntryRowUTF8(m_Schema, k, EntryIDAt(index, i), out.GetString(), Headword(m_pDoc, e))))
                return Fail(m_Writer.Error() + L" (entry \"" + Headword(m_pDoc, e) + L"\")"), -1;
        }
    }
    // Put back before the later passes and the next section, which use the same style copy.
    if (m_pStyles && !background.empty())
        if (zcStyle* style = m_pStyles->FindElementStyleByID(ELEMID_ENTRY))
            style->SetColourB(background.c_str());
    moLog("References - generate");
    m_Writer.NextFile();
    if (m_Options.GenerateTableRefs) {
        // Worked out once per entry, since a popular target would otherwise have its masks and
        // filter tested again for each reference to it.
        std::vector<char> included((size_t)n, 0);
        for (int i = 0; i < n; ++i) {
            if (!Tick(counter, [&] { return zStrFormat(L"Generating references: Generating included-entries cache: %d/%d", i, n); }))
                return 0;
            included[(size_t)i] = EntryPasses(m_pDoc, index, section->GetEntry(i), so, m_pStyles.get());
        }
        // The ID of an entry of this section that is published, else -1 (IDs are never negative).
        auto includedID = [&](const zcEntry* e) -> int64_t {
            // The section is compared before the position is used: `included` covers this section
            // only, and a position from another section could lie outside it. References across
            // sections are therefore left out.
            auto it = m_Places.find(e);
            return it != m_Places.end() && it->second.nSection == index && included[(size_t)it->second.nIndex]
                       ? it->second.nID
                       : -1;
        };
        // The set drops repeated references and sorts the rows by first and then second ID.
        std::set<std::pair<int64_t, int64_t>> pairs;
        std::vector<zcNode*> lists;
        std::vector<zcReferences*> referrers;
        for (int i = 0; i < n; ++i) {
            ++counter;
            if (!Tick(counter, [&] { return zStrFormat(L"Generating references: %d/%d", i + 1, n); }))
                return 0;
            zcEntry* e = section->GetEntry(i);
            // Also guards the calls on `e` below, as a null entry never passes.
            if (!included[(size_t)i])
                continue;
            const int64_t id = EntryIDAt(index, i);
            lists.clear();
            e->FindDescendantsOfClassKind(NODE_REFERENCES, lists);
            for (zcNode* node : lists) {
                auto* refs = dynamic_cast<zcReferences*>(node);
                for (int t = 0; refs && t < refs->GetNumRefEntries(); ++t)
                    if (zcEntry* target = refs->GetRefEntry(t))
                        if (const int64_t to = includedID(target); to >= 0)
                            pairs.insert({id, to});
            }
            // Adds the other direction. If 7 refers to 9, the visit to 7 inserts (7, 9) and the
            // visit to 9 finds 7 as a referrer and inserts (9, 7), so both entries know of the
            // link.
            referrers.clear();
            LemmaFindReferrers(e, referrers);
            for (zcReferences* refs : referrers)
                if (zcEntry* from = zGetNodeEntry(refs))
                    if (const int64_t to = includedID(from); to >= 0)
                        pairs.insert({id, to});
        }
        m_Writer.NextFile();
        moLog("References - write");
        for (const auto& [a, b] : pairs)
            if (!m_Writer.Statement(zOnlineRefRow(m_Schema, a, b)))
                return Fail(m_Writer.Error()), -1;
    }
    if (const int rc = WriteIndexes(index, section, so, counter); rc != 1)
        return rc;
    // A false result can mean cancelled or failed; the writer's state tells which.
    if (m_Schema.bEntryList && !WriteEntryList(index, section, so, counter))
        return m_Writer.Failed() ? -1 : 0;
    if (m_Options.GenerateTableReverseIndex) {
        moLog("Inverse search index - write");
        m_Writer.NextFile();
    }
    moLog("ExportSection: SUCCESS");
    return m_Writer.Failed() ? (Fail(m_Writer.Error()), -1) : 1;
}

// Writes the rows of the browsable entry list: one list per term field in term documents,
// otherwise one list for the section. False means cancelled or a write error.
bool COnlineExporter::WriteEntryList(int index, zcLanguage* section, const SExportOptions& so, int& counter)
{
    const int n = section->GetNumEntries();
    struct zsRow
    {
        std::wstring sText;
        zcEntry* pEntry;
        int64_t nID;
    };
    auto collect = [&](std::vector<int>& kept) {
        for (int i = 0; i < n; ++i) {
            if (!Tick(counter, [&] { return zStrFormat(L"Generating entry list: %d/%d", i + 1, n); }))
                return false;
            if (zcEntry* e = section->GetEntry(i); EntryPasses(m_pDoc, index, e, so, m_pStyles.get()))
                kept.push_back(i);
        }
        return true;
    };
    // Positions run on over lists and sections. If the first list takes 1000 to 1002, the next one
    // starts at 1003.
    auto write = [&](const std::vector<zsRow>& rows, int list) {
        for (const zsRow& r : rows)
            if (!m_Writer.Statement(
                    zOnlineListRow(m_Schema, m_nListPosition++, r.nID, list, r.sText, TitleIDOf(r.pEntry))))
                return Fail(m_Writer.Error()), false;
        return true;
    };
    if (m_Options.IsTermDocument) {
        int m = 0;
        for (const zcAttributeDesc& d : TermFields(m_pDoc)) {
            ++m;
            m_Writer.NextFile();
            std::vector<int> kept;
            if (!collect(kept))
                return false;
            std::vector<zsRow> rows;
            for (int i : kept) {
                zcEntry* e = section->GetEntry(i);
                // An entry with several terms gets a row for each, all with the same entry ID.
                for (const std::wstring& t : TermTexts(m_pDoc, e, d))
                    rows.push_back({t, e, EntryIDAt(index, i)});
            }
            // Terms are sorted by the section's own comparison. The sort is stable, so terms that
            // compare equal stay in entry order.
            std::stable_sort(rows.begin(), rows.end(), [&](const zsRow& a, const zsRow& b) {
                return section->CmpLemmaSignsSS(a.sText.c_str(), b.sText.c_str()) < 0;
            });
            if (!write(rows, m))
                return false;
        }
        return true;
    }
    std::vector<int> kept;
    if (!collect(kept))
        return false;
    std::vector<zsRow> rows;
    rows.reserve(kept.size());
    for (int i : kept) {
        zcEntry* e = section->GetEntry(i);
        // No sorting here: the rows keep the section's order. The text is the raw lemma sign, not
        // the cleaned Headword.
        rows.push_back({e->GetLemmaSignL(), e, EntryIDAt(index, i)});
    }
    m_Writer.NextFile();
    return write(rows, index + 1);
}

// Returns the previous UI so that a caller can put it back; null brings back the unattended one.
// The object is not copied or owned and must outlive the runs that use it.
zcOnlineExportUI* zSetOnlineExportUI(zcOnlineExportUI* ui)
{
    zcOnlineExportUI* previous = g_pOnlineExportUI;
    g_pOnlineExportUI = ui;
    return previous;
}

// `extra` must be null or point to a zsExportRequest whose pRecord, if set, is an
// SOnlineExportOptions; the casts do not check this.
int zExportOnlineDictionary(zcDocument* doc, const SExportOptions& options, void* extra)
{
    auto* request = static_cast<zsExportRequest*>(extra);
    const auto* record = request ? static_cast<const SOnlineExportOptions*>(request->pRecord) : nullptr;
    // Declared before `run`, which is given a reference to it, so it is destroyed after it.
    CUnattendedOnlineExportUI unattended;
    COnlineExporter run(doc, record, options, g_pOnlineExportUI ? *g_pOnlineExportUI : unattended);
    const int result = run.Run();
    // Only failures reach the caller's list. A result of 0, such as a cancel, adds nothing.
    if (result < 0 && request && request->pErrors)
        request->pErrors->push_back(run.Error());
    return result;
}

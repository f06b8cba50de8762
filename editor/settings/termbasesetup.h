#pragma once
// Languages of a termbase: each is an element type under the entry (one node or more per entry)
// with a fixed "xml:lang", the per-term fields, "Created" and "Modified", its styles and colour,
// listed in the termbase's language and term special types. The set-up adds languages; the
// matcher finds the language of a code; term lines of other documents are filed by both.
#include <string>
#include <vector>

#include "quendle/model/modeldefs.h"
#include "quendle/model/style.h"

class zcDocument;
class zcElement;
class zcNode;
class zcProgress;
struct zsMatchInfo;

/// A per-term field: an attribute each new language gets when it is enabled.
struct zsTermField
{
    std::wstring m_sName;
    bool m_bEnabled = false;
    /// The field holds the term itself (listed in the term special type).
    bool m_bTerm = false;
    zcStyleAttribute m_Style;
    zeType m_eType = ATTR_CDATA;
    zeDefaultType m_eDefaultType = ATTRDEF_IMPLIED;
    /// Values put into the field's list (list types) when that list is still empty.
    std::vector<std::wstring> m_aListItems;
};

/// A language to add: its name becomes the element's name, its code the fixed "xml:lang".
struct zsTermLanguage
{
    std::wstring m_sName;
    std::wstring m_sCode;
};

/// What the set-up adds: the languages in order and the per-term fields (the eight default
/// fields Term, PartOfSpeech, Subject, UsageRegister, Definition, Pronunciation, Audio, Image;
/// the first five enabled).
struct zsTermbaseSetup
{
    zsTermbaseSetup();
    std::vector<zsTermLanguage> m_aLanguages;
    std::vector<zsTermField> m_aFields;
};

enum class zeTermbaseSetup
{
    Done,             ///< the languages were added (or each already existed)
    NoDocument,
    NotAllowed,       ///< no structure privilege (100) or no right to edit entries
    NeedsLock,        ///< a shared data source whose document lock this program does not hold
    NotATermbase,     ///< no language special type: not a termbase
    NoEntryElement,
    LoadRefused,      ///< the entries could not all be read from the data source
    CheckoutRefused,  ///< an entry could not be checked out
};

struct zsTermbaseSetupResult
{
    zeTermbaseSetup eResult = zeTermbaseSetup::Done;
    /// What the user is told when nothing was changed ("" for Done and NoDocument).
    std::wstring sMessage;
    /// The language element types made, in order.
    std::vector<zcElement*> aAdded;
};

/// The element name a language gets: a valid XML name of `name`, ".." made "." in one pass, one
/// trailing "." dropped.
std::wstring zTermLanguageElementName(const std::wstring& name);

/// The colour of the language at `index` of the termbase's languages (ten colours in a cycle).
const wchar_t* zTermLanguageColour(size_t index);

/// Adds the set-up's languages to the termbase. Everything is checked before the first change
/// (then nothing changes and the result says why): the user's rights, the document lock on a
/// shared data source, the termbase, the entry element, every entry read and (shared data
/// sources) checked out. A language whose element name exists is skipped. Each new language is
/// added to every entry (the entries marked changed, the document dirty); the entry element's
/// trailing attributes are re-ordered in every style set, the structure change announced and
/// Evt_SpecialFieldsChanged triggered (also when every language was skipped). `progress` (may be
/// null) follows the entries; it has no Cancel: once started the run ends.
zsTermbaseSetupResult SetupTermbaseLanguages(zcDocument* doc, const zsTermbaseSetup& setup,
                                             zcProgress* progress = nullptr);

/// The termbase language of a code: the language whose fixed "xml:lang" (else "lang") is the
/// code, compared without case; else the first whose primary subtag is the code's ("en-US" finds
/// "en-GB" or "en"). Null when there is none.
zcElement* FindClosestMatchingTermLang(zcDocument* doc, const std::wstring& code);

/// Adds the languages the lines name and the termbase lacks (those the matcher finds nothing
/// for), when the user holds the structure privilege; the language is named by its code. Call
/// before zAddAllLines_zdTerm, without the document's lock. Returns the set-up's result (Done
/// when there was nothing to add or the user may not add).
zsTermbaseSetupResult zAddTermLanguagesOfLines(zcDocument* doc, const std::vector<zsMatchInfo>& matches);

/// Files each line of the match under its language in the entry (the caller holds the write
/// lock): the term goes into the entry's first node of the language; a node that holds another
/// term keeps it and the line gets a node of its own. A line with an empty code takes the
/// termbase's first language. Returns the lines whose language the termbase lacks (left out).
int zAddAllLines_zdTerm(zcDocument* doc, zcNode* entry, const zsMatchInfo& match);

/// The dialog of Dictionary > Properties' "Add additional languages to existing termbase": the
/// editor's settings window part registers it when the program loads it (null before, and in
/// the reader).
using zfnTermbaseLanguagesDialog = void (*)(zcDocument* doc);
void zSetTermbaseLanguagesDialog(zfnTermbaseLanguagesDialog dialog);
zfnTermbaseLanguagesDialog zGetTermbaseLanguagesDialog();

#pragma once
// Read-mostly analysis of entries shared by windows and scripts: translation equivalents and the
// fan-out entries sharing one, attribute and child patterns for statistics, related entries by
// cross-reference, distinct search matches over a document, attribute look-up by name, and the
// bookkeeping after a lemma sign changes or a lemma is inserted.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "quendle/model/modeldefs.h"

class zcDocument;
class zcIO;
class zcNode;
class zcEntry;
class zcLanguage;
class zcElement;
class zcAttribute;
class zcStyles;
class zcEvent;
struct zsSearchContext;
struct SExportOptions;

/// Announced when the attribute by which entry lists are indexed changes (data: the attribute).
extern zcEvent Evt_ChangeIndexBy;
/// Triggers Evt_ChangeIndexBy when `attr` differs from the last attribute announced.
void zTriggerChangeIndexBy(zcAttribute* attr);
/// The attribute the entry lists are indexed by (the last one announced); null when none.
zcAttribute* zGetIndexBy();

/// Appends the attribute's display value of every descendant of `node` of the element's type.
void zCollectAttributeValues(zcNode* node, zcElement* elem, zcAttribute* attr, std::vector<std::wstring>& out);
/// Appends the translation equivalents below `node` as the section's descriptors name them
/// (attribute 0 = the element's text); descriptors of vanished elements are skipped.
void FindAllTEs(zcDocument* doc, zcLanguage* section, zcNode* node, std::vector<std::wstring>& out);
/// Appends the other entries of the node's section that share a translation equivalent (term
/// documents: a value of the term fields) with `node`, once per equal pair. Entries are loaded
/// through `io` when given; false when one was invalidated (the entries found so far stay) or
/// for missing input.
bool FindFanouts(zcDocument* doc, zcIO* io, zcNode* node, std::vector<zcEntry*>& out);

/// Pattern counts keyed by the IDs of the members (attribute IDs, or child element IDs with 0 for
/// text), so the order is the same on every run.
using zPatternCounts = std::map<std::vector<moID>, int>;
/// For each descendant of the element's type: the attributes that have a value (defaults count
/// as unset).
void GetAttrPatternCounts(bool enabled, zcNode* node, zcElement* elem, zPatternCounts& counts);
/// For each descendant of the element's type: its children's elements with runs of equal
/// neighbours counted once; text nodes only with includeText.
void GetChildPatternCounts(bool enabled, zcNode* node, zcElement* elem, zPatternCounts& counts, bool includeText);

/// The entries this entry refers to (each once; the referenced senses other than the entry itself
/// into `senses`) and the entries that refer to it (their references nodes into `referrers`).
void zGetRelatedReferences(zcEntry* entry, std::vector<zcEntry*>& outgoing, std::vector<zcEntry*>& incoming,
                           std::set<zcNode*>* senses = nullptr, std::set<zcNode*>* referrers = nullptr);
/// The entries that the references below `node` point to, each once.
void zGetRelatedReferencesOutgoing(zcNode* node, std::vector<zcEntry*>& outgoing);

/// Distinct matched texts with their counts, ordered by text.
using zMatchCounts = std::map<std::wstring, int>;
/// Fixed values and automatic numbers: the program writes them, searches that change or count
/// what the user wrote leave them out.
bool zIsFixedOrAutoNumber(const zcAttribute* attr);
/// Whether Replace and Replace all may rewrite the attribute's values: text, numbers and lists,
/// not fixed values, automatic numbers or Lua scripts.
bool zIsReplaceableAttribute(const zcAttribute* attr);
/// Counts the matches of `query` in one entry under the search context (expression, case, whole
/// word, diacritics, excluded attributes, element restriction) over its texts and attribute
/// values, fixed values and automatic numbers left out; with regexOverXML instead as a regular
/// expression over the XML of its children (case from the context).
void zCollectEntrySearchMatches(const std::wstring& query, zcEntry* entry, zsSearchContext& ctx, bool regexOverXML,
                                zMatchCounts& counts);
/// The same over every entry of every section, after loading the whole document through the
/// current driver. False, with the counts incomplete, when that fails or is refused, or when the
/// expression does not compile or fails while running (ctx.sError, ctx.sRunError say why).
bool genSearchMatches(zcDocument* doc, const std::wstring& query, zsSearchContext& ctx, bool regexOverXML,
                      zMatchCounts& counts);
/// Writes "count,match" lines (UTF-8, the match quoted as a CSV field when it needs to be) to a
/// new file created exclusively in the private temporary folder; returns its path, "" on failure.
std::wstring zWriteSearchMatchesFile(const zMatchCounts& counts);
/// Lists the matches in a temporary text file and, with `open`, opens it with the desktop; a
/// visible warning when the search or the file fails. Returns the file's path ("" on failure).
std::wstring genAndShowSearchMatches(zcDocument* doc, const std::wstring& query, zsSearchContext& ctx,
                                     bool regexOverXML, bool open = true);

/// The value of the node's first attribute named so, as "Element.Attribute" or by the attribute's
/// own name (case-sensitive); an entry
/// is loaded on demand first unless `load` is false. Empty when none matches.
std::wstring zGetAttributeAsStringByName(zcNode* node, const std::wstring& name, bool load = true);

/// The entry as the formatted exporter (the user's current choice, zAllocExporter) writes it with
/// a text generator under `options`, for `section` (the entry's own when null). Empty for a null
/// entry or when no exporter is registered.
std::wstring zRenderEntryAsText(zcEntry* entry, zcLanguage* section, const SExportOptions& options,
                               zcStyles* styles = nullptr);
/// The entry as formatted text for tools that compare, search or list entries: every entry shown
/// (no filter, incomplete ones included), no hyperlinks, incomplete markers or frequencies,
/// entities written out, transforms applied; the attributes of `exclude` (may be null) left out,
/// and the section's notes fields only with `notes`; rendered with `styles` (default: the
/// document's current style set).
std::wstring zEntryToFormattedText(zcLanguage* section, zcEntry* entry, const std::vector<zcAttribute*>* exclude,
                                   bool notes, zcStyles* styles = nullptr);

/// The homonyms of the groups a changed lemma sign renumbers, the entry left out: `joined`, those
/// with its new lemma sign; `left`, those of the group at its present place.
void zHomonymGroupsToRenumber(zcEntry* entry, std::vector<zcEntry*>& joined, std::vector<zcEntry*>& left);
/// The post-edit step of a lemma-sign change: the two groups are checked out group by group (a
/// group with an entry another user holds keeps its numbers), then under the document's write
/// lock the entry is re-sorted, the obtained groups renumbered, and the renumbered homonyms other
/// than the entry marked changed (the document made dirty). `changed` receives the entries whose
/// place or number changed. False when a check-out was refused.
bool zResortAfterLemmaSignChange(zcEntry* entry, std::vector<zcEntry*>& changed);
/// Re-sorts the entry into its section after its lemma sign changed, with the post-edit step
/// above unless `flag` (then nothing is renumbered); `affected` receives the entries whose place
/// or number changed. Logs a warning for an entry outside any section.
/// Then tells the listener (the first window showing the section follows in its entry list).
void zLemmaSignHasChanged(zcEntry* entry, bool flag, std::vector<zcEntry*>* affected = nullptr);
/// Who follows lemma-sign changes made through zLemmaSignHasChanged: the entry, the entries whose
/// place or number changed, and the flag. Null: nobody.
using zLemmaSignChangedListener = void (*)(zcEntry* entry, const std::vector<zcEntry*>& affected, bool flag);
void zSetLemmaSignChangedListener(zLemmaSignChangedListener listener);
/// After a new lemma was inserted: dirty flag (setDirty), homonym numbers (a renumbered homonym is
/// marked changed), Evt_LemmaInserted and Evt_LemmaHomNumChanged for each renumbered entry.
void Helper_OnInsertNewLemma(zcEntry* entry, bool setDirty);
/// True for an entry node and the lemma-sign attribute (ID 1).
bool zIsHeadword(zcNode* node, zcAttribute* attr);
/// Right-to-left lemma signs: the lemma-sign attribute's direction, else the section's option bit.
bool zLemmaSignIsRTL(zcDocument* doc, zcLanguage* section);

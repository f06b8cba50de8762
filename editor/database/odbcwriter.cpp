// Writing a whole document into freshly created tables: data blocks, users, structure, lists,
// label sets, reference types, sort methods, styles, the info row, and every section and entry
// with its node tree.
#include "editor/database/odbc.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "Shared/database/dbtable.h"
#include "editor/database/intlists.h"
#include "quendle/base/log.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/filter.h"
#include "quendle/model/mask.h"
#include "quendle/model/node.h"
#include "quendle/model/outputorder.h"
#include "quendle/model/references.h"
#include "quendle/model/style.h"
#include "quendle/model/styles.h"
#include "quendle/model/user.h"
#include "quendle/runtime/progress.h"
#include "quendle/runtime/propertiestext.h"
#include "quendle/sort/sortmethod.h"
#include "quendle/text/guid.h"
#include "quendle/text/hex.h"
#include "quendle/text/stream.h"
#include "quendle/text/utf.h"
#include "platform/odbc/dbconnection.h"
#include "platform/odbc/dbpool.h"

namespace {

// WriteStyles stores the serialized masks in the document under this ID.
const wchar_t* const kMasksBlockGUID = L"{E33DA21E-E356-4194-891D-789CC4200CF1}";
// WritePlugins leaves these blocks out of the `blocks` table. The first is the masks block, whose
// masks are written as rows of `styles_masks` instead.
const wchar_t* const kSkippedBlockGUIDs[] = {L"{E33DA21E-E356-4194-891D-789CC4200CF1}",
                                             L"{ACC2A635-58F9-434A-957F-589EF0952239}",
                                             L"{4F8C5DAE-D4BF-47EF-B2C7-C08140D4D296}"};

std::wstring Text(const wchar_t* s) { return s ? std::wstring(s) : std::wstring(); }
// The value is cut to 32 bits, so an ID from 2^31 upwards is stored as a negative number:
// 3000000000 becomes -1294967296. Reading code that casts the column to uint32_t, as the takeover
// of changed entries does, gets the original ID back.
zcDbValue I(long long v) { return zcDbValue(static_cast<int32_t>(v)); }
zcDbValue S(const std::wstring& s) { return zcDbValue(s); }

// Progress is optional, and a null pointer turns the report into a no-op, so callers need no test
// of their own.
void Report(zcProgress* progress, int percent, const std::wstring& text)
{
    if (progress)
        progress->Update(percent, text);
}

}  // namespace

// Spreads binary data over as many rows as the varchar limit requires, written as hexadecimal
// text. A limit of 4000 characters gives 4000 / 2 - 20 = 1980 bytes per row, or 3960 digits. The
// lower bound of 1 keeps the division below valid and the loop moving when the limit is tiny. Rows
// of one item share sort order, GUID and name, and differ in the count column.
bool zcODBC::InsertChunks(zcDbTable* table, int sortorder, const std::wstring& guid, int number, bool blocks,
                          const std::wstring& name, const uint8_t* data, size_t size)
{
    // Two hexadecimal digits per byte, and room to spare.
    const size_t chunk = static_cast<size_t>(std::max(1, table->GetMaxVarcharChars() / 2 - 20));
    size_t offset = 0;
    size_t remaining = size;
    // The count falls from row to row, and its sign tells the two uses apart. With 250 bytes and a
    // chunk of 100, plugin blocks get -2, then -1, and sort methods get 2, then 1. The remaining
    // 50 bytes go to the closing row after the loop.
    while (remaining > chunk) {
        const int count = static_cast<int>(remaining / chunk);
        if (!table->InsertRow("??????", {I(sortorder), S(guid), I(blocks ? -count : count), S(name),
                                         I(static_cast<long long>(chunk)), S(zBinToHexUW(data + offset, chunk))}))
            return false;
        offset += chunk;
        remaining -= chunk;
    }
    // The closing row is written even for empty data, with size 0 and an empty text, so the item
    // itself is not lost. Its count column carries the block number for plugin blocks and 0 for
    // sort methods.
    return table->InsertRow("??????", {I(sortorder), S(guid), I(blocks ? number : 0), S(name),
                                       I(static_cast<long long>(remaining)),
                                       S(remaining ? zBinToHexUW(data + offset, remaining) : std::wstring())});
}

// Writes the document's data blocks, then two more items that travel in the same table under
// reserved GUIDs: the document type and the document properties. The loop index serves as sort
// order, so null or left-out blocks leave gaps in the numbering.
bool zcODBC::WritePlugins()
{
    moLog("Doing Write Plugins");
    zcDbTable* blocks = GetTable(L"blocks");
    if (!blocks)
        return false;
    for (unsigned i = 0; i < m_pDoc->GetNumBlocks(); ++i) {
        const zcBlock* block = m_pDoc->GetBlock(i);
        if (!block)
            continue;
        bool skip = false;
        for (const wchar_t* g : kSkippedBlockGUIDs)
            skip = skip || block->GetID() == zStringToGUID(g);
        if (skip)
            continue;
        if (!InsertChunks(blocks, static_cast<int>(i), zGUIDToString(block->GetID()),
                          static_cast<int>(block->GetBlockNum()), true, block->GetName(),
                          static_cast<const uint8_t*>(block->GetData()), block->GetSize())) {
            moLog("Error Writing plugins");
            return false;
        }
    }
    // The type takes the sort order after the last block and the properties the one after that:
    // with 5 blocks they get 5 and 6. An empty type writes no row, so the number 5 is then unused.
    const std::string type = zToUTF8(m_pDoc->GetDocumentType());
    if (!type.empty() &&
        !InsertChunks(blocks, static_cast<int>(m_pDoc->GetNumBlocks()), ODBC_DOCTYPE_GUID_TEXT, 0, true,
                      L"Document type", reinterpret_cast<const uint8_t*>(type.data()), type.size())) {
        moLog("Error Writing the document type");
        return false;
    }
    const std::string properties = zPropertiesToXML(m_pDoc->GetProperties());
    if (!InsertChunks(blocks, static_cast<int>(m_pDoc->GetNumBlocks()) + 1, ODBC_PROPERTIES_GUID_TEXT, 0, true,
                      L"Document properties", reinterpret_cast<const uint8_t*>(properties.data()),
                      properties.size())) {
        moLog("Error Writing the document properties");
        return false;
    }
    moLog("Done Write Plugins");
    return true;
}

// Writes the accounts in a transaction of their own, which is rolled back as soon as one row
// fails. The column order has to stay in step with CheckIfUsersModified, which reads the same
// table by index.
bool zcODBC::WriteUsers()
{
    moLog("Doing WriteUsers");
    zcDbTable* users = GetTable(L"users");
    zcUserManager* manager = m_pDoc->GetUserManager();
    if (!users || !manager || !users->StartAtomicTransaction())
        return false;
    manager->SetEnabled(true);
    // Nine columns mean that the table has room for the field privileges. They go in before the
    // deleted mark, which therefore stays the last column in both layouts, and the number of
    // placeholders must match the row.
    const bool fieldPermissions = users->GetNumColumns() == 9;
    for (unsigned u = 0; u < manager->GetNumUsers(); ++u) {
        const zcUser* user = manager->GetUser(u);
        if (!user)
            continue;
        const std::wstring denied = zGetDeniedPrivilegesList(m_pDoc, user);
        // The pass column holds the account's hash, never a clear password.
        std::vector<zcDbValue> row = {I(user->GetID()),        S(user->GetName()),
                                      S(zFromUTF8(user->GetPassword())), S(user->GetFullname()),
                                      S(user->GetDescription()), I(0), S(denied)};
        if (fieldPermissions)
            row.push_back(S(user->GetFieldPrivileges()));
        row.push_back(I(user->IsDeleted() ? 1 : 0));
        if (!users->InsertRow(fieldPermissions ? "?????????" : "????????", row)) {
            AddSaveErrorText(users->GetLastError());
            users->EndAtomicTransaction(false);
            return false;
        }
    }
    if (!users->EndAtomicTransaction(true))
        return false;
    moLog("Done WriteUsers");
    return true;
}

// Writes the elements with their attributes and child relations, the entities, the special types,
// and at the end the lists and label sets. Positions are stored as the original loop indexes, so a
// null item leaves a gap while the order of the others is kept.
bool zcODBC::WriteDTD()
{
    moLog("Doing WriteDTD");
    zcDTD* dtd = m_pDoc->GetDTD();
    zcDbTable* elements = GetTable(L"elements");
    zcDbTable* attributes = GetTable(L"attributes");
    zcDbTable* relations = GetTable(L"relations");
    zcDbTable* entities = GetTable(L"entities");
    zcDbTable* specials = GetTable(L"specialtypes");
    if (!dtd || !elements || !attributes || !relations || !entities || !specials)
        return false;
    for (unsigned i = 0; i < dtd->GetNumElements(); ++i) {
        zcElement* e = dtd->GetElement(i);
        if (!e)
            continue;
        if (!elements->InsertRow("?????", {I(e->GetID()), I(e->GetClass()), S(Text(e->GetName())),
                                           I(e->GetFlags()), I(i)}))
            return false;
        for (unsigned j = 0; j < e->GetNumAttributes(); ++j) {
            const zcAttribute* a = e->GetAttribute(j);
            if (!a)
                continue;
            // An attribute without a list stores 0 as its list ID.
            if (!attributes->InsertRow("?????????", {I(a->GetID()), I(e->GetID()), S(Text(a->GetName())),
                                                     I(a->GetType()), I(a->GetDefaultType()), S(Text(a->GetDefault())),
                                                     I(a->GetList() ? a->GetList()->GetID() : 0), I(a->GetFlags()),
                                                     I(j)}))
                return false;
        }
        for (unsigned j = 0; j < e->GetNumChildren(); ++j) {
            const zcChildRelation r = e->GetChild(j);
            if (!r.pElement)
                continue;
            // The relation refers to the child element by ID, which is why a relation without an
            // element is skipped. The index `j` preserves the order of the children.
            if (!relations->InsertRow("?????", {I(e->GetID()), I(r.pElement->GetID()), I(r.eConstraint),
                                                I(r.nFlags), I(j)}))
                return false;
        }
    }
    moLog("Writing DTD Entities");
    for (unsigned i = 0; i < dtd->GetNumEntities(); ++i) {
        const zcEntity* entity = dtd->GetEntity(i);
        if (entity && !entities->InsertRow("???", {I(i), S(Text(entity->GetEntity())), S(Text(entity->GetValue()))}))
            return false;
    }
    moLog("Writing DTD Special Types");
    // Document-wide special types are stored with -1 in the column where the rows further down
    // hold a section ID, so the two kinds can share the table.
    for (const zcSpecialType& special : m_pDoc->m_aSpecial) {
        // Types marked as living in memory only are left out of the database.
        if (special.bInMemoryOnly)
            continue;
        for (const zcAttributeDesc& d : special.aDesc)
            if (!specials->InsertRow("????", {I(-1), I(special.eID), I(d.attrID), I(d.elemID)}))
                return false;
    }
    if (zcDictionary* dict = m_pDoc->GetDictionary())
        for (int s = 0; s < dict->GetNumSections(); ++s) {
            zcLanguage* section = dict->GetLanguage(s);
            if (!section)
                continue;
            const int id = static_cast<int>(section->GetID());
            // Writes one description list of a section under the given page number. The lambda
            // returns false at the first failed row, which lets the calls below be chained with ||
            // and stop there.
            auto rows = [&](const std::vector<zcAttributeDesc>& list, int page) {
                for (const zcAttributeDesc& d : list)
                    if (!specials->InsertRow("????", {I(id), I(page), I(d.attrID), I(d.elemID)}))
                        return false;
                return true;
            };
            // The second column tells the five kinds apart: 0, 2, 3 and 4 are lists with as many
            // rows as they have items, while 1 is a single description and so has exactly one row
            // per section.
            if (!rows(section->m_aTEDesc, 0) ||
                !specials->InsertRow("????", {I(id), I(1), I(section->m_FreqDesc.attrID), I(section->m_FreqDesc.elemID)}) ||
                !rows(section->m_aSenseDesc, 2) || !rows(section->m_aOutputLemmaSignDesc, 3) ||
                !rows(section->m_aNotesDesc, 4))
                return false;
        }
    // Lists and label sets add an error text of their own, so the final message names the part
    // that failed in addition to the DTD as a whole.
    if (!WriteLists()) {
        AddSaveErrorText(L"Error: Could not write the Lists");
        return false;
    }
    if (!WriteLabelSets()) {
        AddSaveErrorText(L"Error: Could not Write the labelsets");
        return false;
    }
    moLog("Done WriteDTD");
    return true;
}

// Stores each list with its position, and its items with their own IDs, the ID of the list and
// their position in it. Attributes refer to these lists by ID, see WriteDTD.
bool zcODBC::WriteLists()
{
    moLog("Doing WriteLists");
    zcDTD* dtd = m_pDoc->GetDTD();
    zcDbTable* lists = GetTable(L"lists");
    zcDbTable* items = GetTable(L"listitems");
    if (!dtd || !lists || !items)
        return false;
    for (unsigned i = 0; i < dtd->GetNumLists(); ++i) {
        zcAttrList* list = dtd->GetAttrList(i);
        if (!list)
            continue;
        if (!lists->InsertRow("???", {I(list->GetID()), S(Text(list->GetName())), I(i)}))
            return false;
        for (unsigned j = 0; j < list->GetNumItems(); ++j)
            if (!items->InsertRow("????", {I(list->GetItemID(j)), I(list->GetID()), S(Text(list->GetItemText(j))), I(j)}))
                return false;
    }
    moLog("Done WriteLists");
    return true;
}

// Label sets have no ID of their own. They are stored by their index within the list, so a set is
// identified by that index and the list ID together: set 0 exists once for every list that has
// sets.
bool zcODBC::WriteLabelSets()
{
    moLog("Doing WriteLabelSets");
    zcDTD* dtd = m_pDoc->GetDTD();
    zcDbTable* sets = GetTable(L"labelsets");
    zcDbTable* labels = GetTable(L"labels");
    if (!dtd || !sets || !labels)
        return false;
    // The fifth column is the label's position. A table with four columns gets neither the value
    // nor the fifth placeholder, as the two have to agree in number.
    const bool sortorder = labels->GetNumColumns() == 5;
    for (unsigned i = 0; i < dtd->GetNumLists(); ++i) {
        zcAttrList* list = dtd->GetAttrList(i);
        // The test for a null list is part of the loop condition, so such a list is passed over
        // without a separate branch.
        for (unsigned j = 0; list && j < list->GetNumLabelSets(); ++j) {
            zcLabelSet* set = list->GetLabelSet(j);
            if (!set)
                continue;
            if (!sets->InsertRow("???", {I(j), I(list->GetID()), S(Text(set->GetName()))}))
                return false;
            for (unsigned k = 0; k < set->GetNumLabels(); ++k) {
                std::vector<zcDbValue> row = {I(j), I(list->GetID()), I(set->GetLabelIDFromIndex(static_cast<int>(k))),
                                              S(Text(set->GetLabelByIndex(static_cast<int>(k))))};
                if (sortorder)
                    row.push_back(I(k));
                if (!labels->InsertRow(sortorder ? "?????" : "????", row))
                    return false;
            }
        }
    }
    moLog("Done WriteLabelSets");
    return true;
}

// Reference label sets belong to the document as a whole and not to a list, so the index alone
// identifies them. Each label carries two texts, which are stored side by side in one row.
bool zcODBC::WriteRefLabelSets()
{
    moLog("Doing WriteRefLabelSets");
    zcDTD* dtd = m_pDoc->GetDTD();
    zcDbTable* sets = GetTable(L"reference_labelsets");
    zcDbTable* labels = GetTable(L"reference_labels");
    if (!dtd || !sets || !labels)
        return false;
    for (int j = 0; j < dtd->GetNumRefLabelSets(); ++j) {
        zcRefLabelSet* set = dtd->GetRefLabelSet(j);
        if (!set)
            continue;
        if (!sets->InsertRow("??", {I(j), S(Text(set->GetName()))}))
            return false;
        for (int i = 0; i < set->GetNumLabels(); ++i)
            if (!labels->InsertRow("????", {I(j), I(set->GetID(i)), S(Text(set->GetLabelByIndexS(i))),
                                            S(Text(set->GetLabelByIndexP(i)))}))
                return false;
    }
    moLog("Done WriteRefLabelSets");
    return true;
}

// Stores the cross-reference types with their position. The type IDs are what WriteReferenceRows
// puts into the tree rows, and a null type is skipped without ending the loop.
bool zcODBC::WriteRefDescs()
{
    moLog("Doing WriteRefDescs");
    zcDTD* dtd = m_pDoc->GetDTD();
    zcDbTable* types = GetTable(L"reference_types");
    if (!dtd || !types)
        return false;
    for (int i = 0; i < dtd->GetNumCrossRefTypes(); ++i) {
        const zcRefType* type = dtd->GetCrossRefTypeByIndex(static_cast<unsigned>(i));
        if (type && !types->InsertRow("???", {I(type->GetID()), S(Text(type->GetName())), I(i)}))
            return false;
    }
    moLog("Done WriteRefDescs");
    return true;
}

// Sort methods use the same row format as the plugin blocks, with `blocks` set to false: the
// counts are positive and the closing row has 0. The sort order is the method's index in the
// document, which is also the number that WriteDictionary stores for a section.
bool zcODBC::WriteSortOrders()
{
    zcDbTable* table = GetTable(L"sortorders");
    if (!table)
        return false;
    for (unsigned i = 0; i < m_pDoc->GetNumSortMethods(); ++i) {
        const zcSortMethod* method = m_pDoc->GetSortMethod(i);
        if (!method)
            continue;
        const std::wstring guid = zGUIDToString(method->GetID());
        moLog(L"Sort method %ls", guid.c_str());
        if (!InsertChunks(table, static_cast<int>(i), guid, 0, false, Text(method->GetName()),
                          static_cast<const uint8_t*>(method->GetCfgData()), method->GetCfgSize()))
            return false;
    }
    return true;
}

// Writes each style set with four kinds of rows that refer to it by its index: the styles, the
// automatic numbering rules, the output order and the masks. The column check comes before the
// first insert, so a table of another layout receives nothing from this method.
bool zcODBC::WriteStyles()
{
    moLog("Doing WriteStyles");
    zcDbTable* sets = GetTable(L"stylesets");
    zcDbTable* styles = GetTable(L"styles");
    zcDbTable* orders = GetTable(L"styles_order");
    zcDbTable* numbering = GetTable(L"styles_autonumber");
    zcDbTable* masks = GetTable(L"styles_masks");
    if (!sets || !styles || !orders || !numbering || !masks)
        return false;
    if (styles->GetNumColumns() != 4) {
        AddSaveErrorText(L"Styles can only be written into databases of the current schema in this version.");
        return false;
    }
    for (unsigned s = 0; s < m_pDoc->GetNumStyleSets(); ++s) {
        zcStyles* set = m_pDoc->GetStyleSet(s);
        if (!set)
            continue;
        if (!sets->InsertRow("??", {I(s), S(Text(set->GetName()))}))
            return false;
        for (unsigned i = 0; i < set->GetNumStyles(); ++i) {
            zcStyle* style = set->GetStyle(i);
            if (!style)
                continue;
            // Element and attribute IDs form the key of a style within its set. An element style
            // leaves the attribute at 0, and a style of another type keeps both at 0.
            int element = 0, attribute = 0;
            if (style->GetType() == STYLE_ELEMENT) {
                const auto* es = static_cast<zcStyleElement*>(style);
                element = es->pElement ? static_cast<int>(es->pElement->GetID()) : 0;
            } else if (style->GetType() == STYLE_ATTRIBUTE) {
                const auto* as = static_cast<zcStyleAttribute*>(style);
                element = as->pElement ? static_cast<int>(as->pElement->GetID()) : 0;
                attribute = as->pAttribute ? static_cast<int>(as->pAttribute->GetID()) : 0;
                // Only attribute styles have numbering rules, and there can be several for one
                // attribute, so they are kept in a table of their own and not in the style's row.
                for (const zcAutoNumber& rule : as->aAutoNumber)
                    if (!numbering->InsertRow("???????", {I(s), I(attribute), I(element), I(rule.bAlways ? 1 : 0),
                                                          I(rule.bBreadth ? 1 : 0), I(rule.bDepth ? 1 : 0),
                                                          I(rule.eStyle)}))
                        return false;
            }
            // The style's properties are stored as one comma-separated text, while the three
            // numbers before it say what the style applies to.
            if (!styles->InsertRow("????", {I(element), I(attribute), I(s), S(style->GetStyleAsCSVString())}))
                return false;
        }
        // One running position per style set, so that reading by it gives back the elements'
        // order as well as each element's items.
        int position = 0;
        if (zcOrder* order = set->GetOrder())
            for (unsigned e = 0; e < order->GetNumElements(); ++e) {
                const zcElementOrderItems* items = order->GetOrderElementByIndex(e);
                if (!items || !items->GetElement())
                    continue;
                // An element without items would otherwise leave no trace in the table and lose
                // its place in the order, so it gets one marker row. The position advances only
                // when a row is actually sent: an element without items takes 0, and a following
                // one with two items takes 1 and 2.
                if (items->GetNumOrderItems() == 0 &&
                    !orders->InsertRow("??????", {I(s), I(items->GetElement()->GetID()), I(kODBCOrderWithoutItems),
                                                  I(0), I(0), I(position++)}))
                    return false;
                for (unsigned j = 0; j < items->GetNumOrderItems(); ++j) {
                    const zcOrderItem* item = items->GetOrderItem(j);
                    if (!item)
                        continue;
                    // The ID is that of the child element or of the attribute, depending on the
                    // item type stored beside it. It stays 0 for other types and for an item whose
                    // target is null.
                    int id = 0;
                    if (item->GetType() == ORDER_ELEMENT) {
                        const zcElement* child = static_cast<const zcOrderElement*>(item)->GetElement();
                        id = child ? static_cast<int>(child->GetID()) : 0;
                    } else if (item->GetType() == ORDER_ATTRIBUTE) {
                        const zcAttribute* a = static_cast<const zcOrderAttribute*>(item)->GetAttribute();
                        id = a ? static_cast<int>(a->GetID()) : 0;
                    }
                    if (!orders->InsertRow("??????", {I(s), I(items->GetElement()->GetID()), I(item->GetType()), I(id),
                                                      I(item->IsVisible() ? 1 : 0), I(position++)}))
                        return false;
                }
            }
        if (zcMasks* setMasks = set->GetMasks())
            for (unsigned m = 0; m < setMasks->GetNumMasks(); ++m) {
                const zcMask* mask = setMasks->GetMask(m);
                // A mask without a list has no ID it could be stored under.
                if (!mask || !mask->pList)
                    continue;
                if (!masks->InsertRow("????", {I(s), I(mask->pList->GetID()), I(mask->bIncluded ? 1 : 0),
                                               S(zFormatIntList(mask->aMasked))}))
                    return false;
            }
    }
    // This refreshes the block in the document in memory. It does not reach the `blocks` table,
    // since WritePlugins leaves out the block with this GUID. If SaveBlock_Masks returns false,
    // the document keeps the block it had.
    zcMemoryOutStream stream;
    if (SaveBlock_Masks(stream, m_pDoc))
        m_pDoc->SetBlock(zStringToGUID(kMasksBlockGUID), 0, L"Masks", stream.GetData(),
                         static_cast<unsigned>(stream.GetSize()));
    moLog("Done WriteStyles");
    return true;
}

// Inserts the single row that CheckDocUpToDate reads later. All five stamps start from the same
// document time, so a document that remembers this time finds nothing newer until another save
// moves one of them. The final 0 says that no user holds the maintenance lock.
bool zcODBC::WriteInfo()
{
    moLog("Doing WriteInfo");
    zcDbTable* info = GetTable(L"info");
    if (!info || !info->StartAtomicTransaction())
        return false;
    const zcDbValue stamp = zDateTimeToTimestamp(m_dtDocumentModified);
    if (!info->InsertRow("??????", {stamp, stamp, stamp, stamp, stamp, I(0)})) {
        AddSaveErrorText(info->GetLastError());
        info->EndAtomicTransaction(false);
        return false;
    }
    if (!info->EndAtomicTransaction(true))
        return false;
    moLog("Done WriteInfo");
    return true;
}

// Writes one `tree` row per stored attribute of a node, with the node's ID in the first column and
// 0 as sort order. A node without an element has no attributes to store and counts as success,
// whereas a null node or a missing table is a failure.
bool zcODBC::WrNodeAttr(zcNode* node, uint32_t entryID)
{
    zcElement* element = node ? node->GetElement() : nullptr;
    zcDbTable* tree = GetTable(L"tree");
    if (!element || !tree)
        return node != nullptr && tree != nullptr;
    const std::wstring entry = std::to_wstring(entryID);
    const bool isEntry = element->GetID() == ELEMID_ENTRY;
    // Bounded by both counts, because the element's definition and the node's own attribute array
    // are read with the same index and need not be of equal length.
    for (unsigned a = 0; a < element->GetNumAttributes() && a < node->GetNumAttributes(); ++a) {
        const zcAttribute* attr = element->GetAttribute(a);
        if (!attr)
            continue;
        // The lemma sign and homonym number of an entry are already in its `entries` row, so they
        // are not repeated here.
        if (isEntry && (attr->GetID() == ATTRID_ENTRY_LEMMASIGN || attr->GetID() == ATTRID_ENTRY_HOMNUM))
            continue;
        std::wstring value;
        switch (attr->GetType()) {
        case ATTR_CDATA:
        case ATTR_LUASCRIPT:
            value = Text(node->GetAttributeSByIndex(a));
            if (value.empty())
                continue;
            // Checked before the insert, so the user learns both the actual and the permitted
            // length. The whole save fails, because cutting the text would lose data silently.
            if (static_cast<long>(value.size()) > tree->GetMaxMemoChars()) {
                AddSaveErrorText(L"The length of an attribute (" + std::to_wstring(value.size()) +
                                 L") exceeds the maximum length allowed in your database (" +
                                 std::to_wstring(tree->GetMaxMemoChars()) + L"), saving failed");
                return false;
            }
            break;
        case ATTR_NDATA:
            value = node->GetAttributeRawAsString(attr);
            break;
        case ATTR_LIST:
            // Without a list there is nothing the stored value could refer to, so the attribute is
            // left out.
            if (!attr->GetList())
                continue;
            value = node->GetAttributeRawAsString(attr);
            break;
        case ATTR_LISTN:
        case ATTR_LISTNS:
            if (!attr->GetList())
                continue;
            // A multiple choice is stored as one text, joined by a separator long enough to be
            // unlikely in real data. Changing it would make existing rows unreadable.
            value = node->GetAttributeRawAsString(attr, L"&___zedralex__list__separator___;");
            break;
        default:
            continue;
        }
        if (value.empty() || value == L"0")
            continue;
        // The attribute's ID goes into the column where WriteNode stores the type of a child.
        if (!tree->InsertRow("?????", {I(node->GetID()), S(entry), I(attr->GetID()), S(value), I(0)})) {
            AddSaveErrorText(tree->GetLastError());
            return false;
        }
    }
    return true;
}

// Writes a node and its subtree depth first. The node's own row hangs under its parent's ID, and
// the rows of its attributes under its own ID. References nodes are also added to the two parallel
// vectors, because the entries and senses they point to are written later by WriteReferenceRows.
bool zcODBC::WriteNode(zcNode* node, std::vector<zcNode*>& references, std::vector<uint32_t>& referenceEntries,
                       uint32_t entryID, int sortorder)
{
    zcDbTable* tree = GetTable(L"tree");
    if (!node || !tree)
        return false;
    const zcNode* parent = node->GetParent();
    const zcDbValue parentID = I(parent ? parent->GetID() : 0);
    const std::wstring entry = std::to_wstring(entryID);
    // All rows made in this method share parent, entry and position, and differ only in type and
    // data. The lambda also records the database's error text, so callers just pass the failure
    // on.
    auto row = [&](int type, const std::wstring& data) {
        if (tree->InsertRow("?????", {parentID, S(entry), I(type), S(data), I(sortorder)}))
            return true;
        AddSaveErrorText(tree->GetLastError());
        return false;
    };
    // Text and error nodes are stored completely in one row, with their content in place of a node
    // ID, so the method returns without looking for attributes or children. The comparison is
    // strict: a schema of exactly 3.06 does not qualify for this form of CDATA, and the node goes
    // on to the general path below.
    if (node->IsClass(NODE_CDATA) && m_fSchemaVersion - 3.06f > 0)
        return row(NODE_CDATA, static_cast<zcText*>(node)->GetText());
    if (node->IsClass(NODE_TEXTNODE) && m_fSchemaVersion - 2.96f > 0)
        return row(NODE_TEXTNODE, static_cast<zcText*>(node)->GetText());
    if (node->IsClass(NODE_ERROR) && m_fSchemaVersion - 2.96f > 0)
        return row(NODE_ERROR, std::to_wstring(static_cast<zcErrorNode*>(node)->GetErrorType()));
    // The entry itself gets no row in `tree`, as its row in `entries` stands for it. For the nodes
    // below it the data column holds the node's ID as text.
    if (node->GetID() != entryID) {
        const int type = node->GetElement() ? static_cast<int>(node->GetElement()->GetID()) : 0;
        if (!row(type, std::to_wstring(node->GetID())))
            return false;
        // The two vectors must grow together, since WriteDictionary pairs them by index.
        if (type == NODE_REFERENCES) {
            references.push_back(node);
            referenceEntries.push_back(entryID);
        }
    }
    if (!WrNodeAttr(node, entryID))
        return false;
    // Children get negative positions that rise to -1: three children are stored as -3, -2 and -1.
    // Under the same parent ID the attributes have 0 and the reference rows start at 1, so the
    // sign of the position keeps the three kinds of rows apart.
    const int k = node->GetNumChildren();
    for (int c = 0; c < k; ++c)
        if (zcNode* child = node->GetChild(c))
            if (!WriteNode(child, references, referenceEntries, entryID, c - k))
                return false;
    return true;
}

// Writes the targets of a references node: a row for each referenced entry, directly followed by
// the rows of the senses meant within it. A node of another class has nothing to write and counts
// as success.
bool zcODBC::WriteReferenceRows(zcNode* node, uint32_t entryID)
{
    const auto* refs = dynamic_cast<const zcReferences*>(node);
    zcDbTable* tree = GetTable(L"tree");
    if (!refs)
        return true;
    if (!tree)
        return false;
    const std::wstring entry = std::to_wstring(entryID);
    // One counter runs through entries and senses alike, because a sense belongs to the entry row
    // before it. Two references, the first with two senses, give 1 for the entry, 2 and 3 for its
    // senses, and 4 for the second entry.
    int n = 0;
    for (int x = 0; x < refs->GetNumRefEntries(); ++x) {
        const moID target = refs->GetRefEntryID(x);
        if (!tree->InsertRow("?????", {I(refs->GetID()), S(entry), I(refs->GetRefType(x)), S(std::to_wstring(target)),
                                       I(++n)})) {
            AddSaveErrorText(tree->GetLastFailedStatement());
            return false;
        }
        // The type -1 marks a sense row, where an entry row has the ID of its reference type.
        for (int y = 0; y < refs->GetNumRefSenses(target); ++y)
            if (!tree->InsertRow("?????", {I(refs->GetID()), S(entry), I(-1),
                                           S(std::to_wstring(refs->GetRefSenseID(target, y))), I(++n)})) {
                AddSaveErrorText(tree->GetLastFailedStatement());
                return false;
            }
    }
    return true;
}

// Writes the document row, then section by section the entries with their node trees and
// references, and finally the next free ID. The transactions opened here are committed together at
// the end. After an early return they remain open, and WriteAll ends them with a rollback.
bool zcODBC::WriteDictionary(zcProgress* progress)
{
    moLog("<%s>", "WriteDictionary");
    moLog("Doing WriteNodes");
    zcDbTable* document = GetTable(L"document");
    zcDbTable* sections = GetTable(L"sections");
    zcDbTable* entries = GetTable(L"entries");
    zcDbTable* tree = GetTable(L"tree");
    zcDbTable* nextid = GetTable(L"nextid");
    zcDictionary* dict = m_pDoc->GetDictionary();
    if (!document || !sections || !entries || !tree || !nextid || !dict)
        return false;
    // `nextid` is not in this list, as its transaction starts only when the ID is written after
    // the sections.
    for (zcDbTable* t : {document, sections, entries, tree})
        if (!t->StartAtomicTransaction())
            return false;
    // The entry and node rows go to the server a batch at a time, until this write ends.
    struct Batches
    {
        zcDbTable* tables[2];
        ~Batches()
        {
            // The destructor sets the tables back to single-row inserts on each way out of the
            // method, including the early returns after an error, so later users of the same table
            // objects do not inherit the batch size.
            for (zcDbTable* t : tables)
                t->SetInsertBatch(1);
        }
    } batches{{entries, tree}};
    for (zcDbTable* t : batches.tables)
        t->SetInsertBatch(t->GetBulkInsertRows());
    // The schema version comes from the constant of this program and not from the opened database,
    // since the tables have just been created.
    if (!document->InsertRow("????????", {I(dict->GetID()), S(Text(dict->GetAttributeSByID(ATTRID_DICT_NAME))),
                                          S(Text(dict->GetAttributeSByID(ATTRID_DICT_DESCRIPTION))),
                                          S(Text(dict->GetAttributeSByID(ATTRID_DICT_CREATEDBY))),
                                          S(Text(dict->GetAttributeSByID(ATTRID_DICT_COPYRIGHT))),
                                          S(Text(dict->GetAttributeSByID(ATTRID_DICT_URL))),
                                          zcDbValue(static_cast<double>(kODBCSchemaVersion)),
                                          S(Text(dict->GetSoundPath()))})) {
        AddSaveErrorText(document->GetLastError());
        return false;
    }
    const int numSections = dict->GetNumSections();
    // The total is counted beforehand so that the progress text can show a fixed end value.
    long total = 0, done = 0;
    for (int s = 0; s < numSections; ++s)
        if (zcLanguage* section = dict->GetLanguage(s))
            total += section->GetNumEntries();
    for (int s = 0; s < numSections; ++s) {
        zcLanguage* section = dict->GetLanguage(s);
        if (!section)
            continue;
        // A section without a sort method of its own stores -1. Otherwise the number is the index
        // that WriteSortOrders used as sort order.
        const int sortIndex = section->GetSectionSortMethod() ? m_pDoc->GetSortMethodIndex(section->GetSectionSortMethod()) : -1;
        if (!sections->InsertRow("?????", {I(section->GetID()), S(Text(section->GetAttributeSByID(1))),
                                           I(section->GetAttributeIByID(2)), S(Text(section->GetAttributeSByID(4))),
                                           I(sortIndex)})) {
            AddSaveErrorText(sections->GetLastError());
            return false;
        }
        moLog("<%s>", "WriteEntries");
        zcFilter* filter = m_pDoc->GetCurrentFilter(static_cast<unsigned>(s));
        std::vector<zcNode*> references;
        std::vector<uint32_t> referenceEntries;
        const int m = section->GetNumEntries();
        for (int j = 0; j < m; ++j) {
            zcEntry* entry = section->GetEntry(j);
            // Counted before the tests below, so the display also advances over entries that are
            // left out and can reach the total.
            ++done;
            if (!entry)
                continue;
            if (progress) {
                std::wstring lemma = Text(entry->GetLemmaSign());
                // A very long lemma sign is cut for display only; the row below gets the full
                // text.
                if (lemma.size() > 200)
                    lemma.resize(200);
                // The data stage covers the range from 6 to 100, shared equally by the sections.
                // With 3 sections, entry 100 of 200 in the second one gives 6 + 31 + 15 = 52. An
                // empty section does not divide by zero, because the loop body is not reached.
                const int percent = 6 + 94 / numSections * s + static_cast<int>(94.0 / numSections / m * j);
                Report(progress, percent,
                       L"Writing data [" + std::to_wstring(done) + L" / " + std::to_wstring(total) + L" - " + lemma + L"]");
            }
            // Incomplete entries and those the section's filter rejects are left out with their
            // whole subtree, unless the matching export option includes them. A section without a
            // filter writes its entries regardless of the second option.
            if (entry->IsIncomplete() && !m_bExportIncludeIncomplete)
                continue;
            if (!m_bExportAllEntries && filter && !filter->Pass(entry))
                continue;
            // Five values are passed for six columns: the `n` fills the last one, the modification
            // time that the takeover of other users' changes later compares, without a value from
            // here.
            if (!entries->InsertRow("?????n", {I(entry->GetID()), I(section->GetID()), S(Text(entry->GetLemmaSign())),
                                               I(entry->GetAttributeIByID(ATTRID_ENTRY_HOMNUM)), I(0)})) {
                AddSaveErrorText(entries->GetLastFailedStatement());
                AddSaveErrorText(entries->GetLastError());
                return false;
            }
            // The entry's attributes and children are written directly, as the entry has no row of
            // its own in `tree`. The children are numbered by the same c - k rule as in WriteNode.
            if (!WrNodeAttr(entry, entry->GetID()))
                return false;
            const int k = entry->GetNumChildren();
            for (int c = 0; c < k; ++c)
                if (zcNode* child = entry->GetChild(c))
                    if (!WriteNode(child, references, referenceEntries, entry->GetID(), c - k))
                        return false;
        }
        moLog("<~%s>", "WriteEntries");
        moLog("<%s>", "WriteReferences");
        // The reference rows of a section follow after all its entries. Both vectors are local to
        // the section, so nothing is carried over to the next one.
        for (size_t r = 0; r < references.size(); ++r)
            if (!WriteReferenceRows(references[r], referenceEntries[r]))
                return false;
        moLog("<~%s>", "WriteReferences");
    }
    zcIDAssigner* assigner = m_pDoc->GetIDAssigner();
    // The stored ID has to be the assigner's current one, so that nodes created later do not reuse
    // an ID written above. Without an assigner the numbering starts at 1.
    if (!nextid->StartAtomicTransaction() ||
        !nextid->InsertRow("?", {I(assigner ? assigner->GetNextID() : 1)})) {
        AddSaveErrorText(nextid->GetLastFailedStatement());
        return false;
    }
    // After a failed commit the loop stops, and WriteAll rolls back those tables that are still in
    // a transaction.
    for (zcDbTable* t : {nextid, document, sections, entries, tree})
        if (!t->EndAtomicTransaction(true)) {
            AddSaveErrorText(t->GetLastError());
            return false;
        }
    moLog("Done WriteNodes");
    moLog("<~%s>", "WriteDictionary");
    return true;
}

// Builds the indexes that were held back while the rows were inserted. PostgreSQL gets them from
// several connections at once, other databases one table after the other. The data must be
// committed by then, because the helper connections cannot see another connection's open
// transaction.
bool zcODBC::CreateDeferredIndexes()
{
    std::vector<zcDbTable*> tables;
    // The swap empties the member at once, so a second call finds no tables and does nothing,
    // whatever the outcome of this one.
    tables.swap(m_aUnindexedTables);
    if (m_pConnection->Dbms() != zeDbms::PostgreSQL) {
        for (zcDbTable* t : tables)
            if (!t->CreateIndexes()) {
                AddSaveErrorText(t->GetLastError() + L" -- " + t->GetLastFailedStatement());
                return false;
            }
        return true;
    }
    // Largest table first, so that the longest builds start at once.
    std::vector<std::wstring> statements;
    // The list is walked backwards, so the order in which the tables were added to it decides
    // which builds start first.
    for (auto t = tables.rbegin(); t != tables.rend(); ++t)
        for (const std::wstring& index : (*t)->IndexStatements())
            statements.push_back(index);
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex mutexError;
    std::wstring error;
    auto build = [&](zcDbConnection* connection) {
        // The atomic counter hands each index to exactly one thread. Once one has failed, the
        // others finish the build they are in and take no further one. Each index is committed by
        // itself, so those already built remain in place after a failure.
        for (size_t i = next++; i < statements.size() && !failed; i = next++)
            if (!connection->ExecSql(statements[i]) || !connection->CommitTrans()) {
                const std::lock_guard<std::mutex> lock(mutexError);
                // The exchange lets just the first failure store its text. The error is read
                // before the rollback, which could replace it.
                if (!failed.exchange(true))
                    error = connection->GetLastError() + L" -- " + statements[i];
                connection->RollbackTrans();
            }
    };
    // Helpers on connections of their own join the main connection as soon as they are open; one
    // that cannot open leaves its share to the others.
    const int helpers = std::min(GetNumWorkers(), static_cast<int>(statements.size())) - 1;
    const zsDbConnectInfo info = m_pConnection->GetConnectInfo();
    std::vector<std::thread> threads;
    for (int h = 0; h < helpers; ++h)
        threads.emplace_back([&] {
            std::wstring why;
            // By the time a helper starts, the others may have taken all the work, and then it
            // does not open a connection at all.
            zcDbConnection* connection = next < statements.size() ? zDbGetConnection(info, &why) : nullptr;
            if (!connection)
                return;
            build(connection);
            // The tables must let go of the connection before it is freed, or they would keep a
            // pointer to something that no longer exists.
            zcDbTable::ForgetConnection(connection);
            zDbFreeConnection(connection);
        });
    build(m_pConnection);
    // The threads use local variables of this method by reference, so they have to end before it
    // returns. After the joins `error` can also be read without the mutex.
    for (std::thread& t : threads)
        t.join();
    if (failed) {
        moLog(L"Could not create an index: %ls", error.c_str());
        AddSaveErrorText(error);
        return false;
    }
    return true;
}

// Runs the steps of the table in order, then writes the dictionary, builds the indexes and updates
// the statistics. A false result means that the write failed, with the reasons collected in the
// save error text, where a step's own message comes after the details added further down.
bool zcODBC::WriteAll(zcProgress* progress)
{
    moLog("Doing WriteAll");
    struct Step
    {
        int percent;
        const wchar_t* text;
        bool (zcODBC::*run)();
        const wchar_t* error;
        // Marks steps whose failure is recorded but does not stop the write. This holds for the
        // reference labels and the reference types.
        bool goOn;
    };
    const Step steps[] = {
        {3, L"Writing plugins", &zcODBC::WritePlugins, L"Error: Could not write the plugins table", false},
        {3, L"Writing users", &zcODBC::WriteUsers, L"Error: Could not write the users table", false},
        {4, L"Writing DTD", &zcODBC::WriteDTD, L"Error: Could not write the DTD", false},
        {4, L"Writing Reference tables", &zcODBC::WriteRefLabelSets, L"Error: Could not write the reference labels", true},
        {-1, nullptr, &zcODBC::WriteRefDescs, L"Error: Could not write the ref descs", true},
        {5, L"Writing sort information", &zcODBC::WriteSortOrders, L"Error: Could not write the Sort orders", false},
        {5, L"Writing styles", &zcODBC::WriteStyles, L"Error: Could not write the Styles", false},
        {6, L"Writing database information", &zcODBC::WriteInfo, L"Error: Could not write database info", false},
    };
    for (const Step& step : steps) {
        // The entry without a text belongs to the step before it for display purposes, so its -1
        // is not shown.
        if (step.text)
            Report(progress, step.percent, step.text);
        if (!(this->*step.run)()) {
            AddSaveErrorText(step.error);
            if (!step.goOn) {
                m_pConnection->RollbackTrans();
                return false;
            }
        }
    }
    // Everything so far is committed with the dictionary's own tables, or not at all.
    Report(progress, 6, L"Writing data");
    if (!WriteDictionary(progress)) {
        AddSaveErrorText(L"Error: Could not write database");
        // WriteDictionary may have stopped at any point, even before it opened the transaction of
        // `nextid`, so each table is asked whether it is in one before it is ended.
        for (const wchar_t* name : {L"nextid", L"document", L"sections", L"entries", L"tree"})
            if (zcDbTable* t = GetTable(name); t && t->IsInTransaction())
                t->EndAtomicTransaction(false);
        m_pConnection->RollbackTrans();
        return false;
    }
    // The rows are already committed at this point, so a failure is reported without a rollback.
    if (!CreateDeferredIndexes()) {
        AddSaveErrorText(L"Error: Could not write database");
        return false;
    }
    // Statistics affect only the speed of queries, so a failure adds a note to the error text and
    // the method still returns true.
    if (!OptimiseIndexes())
        AddSaveErrorText(L"Failed to update table statistics for query planner, this is not critical but may result "
                         L"in poor performance.\nThis can be fixed by manually updating the table statistics.");
    Report(progress, 100, L"Done");
    return true;
}

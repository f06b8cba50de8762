/*
 * Writes node trees as binary records and reads them back, along with reference blocks, the
 * document's sort methods and a hexadecimal form. Records name elements and attributes by ID
 * alone, so reading checks them against the document's structure and refuses a mismatch. An entry
 * is either read and attached in one go by ReadNode, or decoded apart from the document by
 * DecodeEntry and joined to it later by AttachEntry. The node calls work through an Impl that
 * borrows the codec's ID list, text buffer and error text, so one codec serves one call at a time.
 */
#include "quendle/storage/nodestream.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <unordered_set>
#include <vector>

#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/dtd.h"
#include "quendle/model/numbering.h"
#include "quendle/model/textintern.h"
#include "quendle/model/references.h"
#include "quendle/sort/sortmethod.h"
#include "quendle/text/format.h"
#include "quendle/text/hex.h"
#include "quendle/text/serialise.h"
#include "quendle/text/stream.h"
#include "quendle/text/utf.h"

namespace {

// Smallest possible sizes in bytes, used to bound counts by the bytes left.
constexpr int64_t kMinChildRecord = 5;    // class byte + Int32 (text length or error type)
constexpr int64_t kMinRefItem = 12;       // type, entry ID, sense count
constexpr int64_t kMinSortMethod = 12;    // GUID length, name length, data size
// The flag in an error node's type that tells the current record form: the text and the
// message follow the type. Records without it (older files) hold the type alone.
constexpr unsigned kErrorWithText = 0x40000000u;
// Bound for streams that cannot tell their size.
constexpr int64_t kUnknownSizeBound = int64_t(1) << 26;

int64_t BytesLeft(zcInStream& in) {
  int64_t r = in.Remaining();
  // A stream of unknown size counts as having 2^26 bytes left, which still caps a reference count
  // at 67108864 / 12 = 5592405.
  return r < 0 ? kUnknownSizeBound : r;
}

// Tells which class bytes are followed by a node ID and an element ID in a child record. Write
// decides the same by asking the child for its element, so the two must agree or the reader loses
// its place.
bool IsElementClass(int cls) {
  switch (cls) {
    case NODE_NODE: case NODE_DICTIONARY: case NODE_SECTION: case NODE_ENTRY: case NODE_SENSE:
    case NODE_REFERENCES: case NODE_SUBENTRY: case NODE_TE: case NODE_EXAMPLE: case NODE_DEFINITION:
    case NODE_GASASE:
      return true;
    default:
      return false;
  }
}

// The section index of an entry header: the place of the entry's section among the sections of
// its dictionary, as readers look it up, whatever other nodes the dictionary holds.
int32_t SectionIndex(const zcNode* section) {
  // -1 stands for "no section"; on reading, such an entry is returned without being attached.
  if (!section) return -1;
  const zcNode* dict = section->GetParent();
  if (!dict || section->GetClassType() != NODE_SECTION) return section->FindOurIndex();
  int32_t i = 0;
  // Counts sections only: among the children text, section A, section B, the index of B is 1.
  for (const zcNode* c : dict->GetChildren()) {
    if (c == section) return i;
    if (c->GetClassType() == NODE_SECTION) ++i;
  }
  return -1;
}

// One reference as it stands in the stream. A block is read whole into these before the target
// node is touched, so a damaged block adds nothing to it.
struct RawRef {
  int32_t type;
  int32_t entryID;
  std::vector<int32_t> senses;
};

}  // namespace

// The state of one read or write call.
struct zcNodeStreamCodec::Impl {
  // Records with more element nodes than this check their IDs through a set.
  static constexpr size_t kFewIDs = 32;

  // The list and the set belong to the codec so that their memory serves record after record;
  // emptying them here keeps IDs of the previous record from counting as duplicates. The IDs of a
  // finished call stay in the list until the next Impl is made.
  explicit Impl(zcNodeStreamCodec& c) : codec(c), doc(c.m_pDoc), seen(c.m_aSeen), units(c.m_sUnits) {
    seen.clear();
    if (!codec.m_SeenMany.empty()) codec.m_SeenMany.clear();
  }

  zcNodeStreamCodec& codec;
  zcDocument* doc;
  std::vector<moID>& seen;  // element IDs read in the current record
  bool bDetached = false;   // decoding apart from the document: its IDs are checked on attach
  std::u16string& units;    // the text being read, reused from string to string

  // Notes the ID as read in this record; false when it was read before.
  bool FirstTime(moID id) {
    // Up to 32 IDs are searched in the list, which is cheap for small records. The 33rd copies
    // them all into the set, and from then on a non-empty set does the checking. The list goes on
    // growing either way, as it is also the record's ID list in reading order.
    std::unordered_set<moID>& many = codec.m_SeenMany;
    if (!many.empty()) {
      if (!many.insert(id).second) return false;
      seen.push_back(id);
      return true;
    }
    if (std::find(seen.begin(), seen.end(), id) != seen.end()) return false;
    seen.push_back(id);
    if (seen.size() > kFewIDs) many.insert(seen.begin(), seen.end());
    return true;
  }

  bool Fail(const std::wstring& text) {
    // Keeps the first message, which comes from closest to the cause. The constant false lets
    // callers write "return Fail(...)".
    if (codec.m_sError.empty()) codec.m_sError = text;
    return false;
  }
  bool StreamOK(zcInStream& in) {
    return in.IsOk() ? true : Fail(L"The node stream ends early or is damaged");
  }

  // ---- writing
  bool WriteRefs(zcOutStream& out, zcReferences* refs) {
    // Layout: the count, then per reference its type, entry ID, sense count and senses. One
    // reference with two senses takes 4 + 12 + 8 = 24 bytes.
    int n = refs->GetNumRefEntries();
    Str_WriteInt32(out, n);
    for (int i = 0; i < n; ++i) {
      moID entryID = refs->GetRefEntryID(i);
      Str_WriteInt32(out, (int32_t)refs->GetRefType(i));
      Str_WriteInt32(out, (int32_t)entryID);
      int s = refs->GetNumRefSenses(entryID);
      std::vector<int32_t> senses;
      // A negative count would turn into a huge size in reserve; it is written as no senses.
      senses.reserve(s > 0 ? s : 0);
      for (int j = 0; j < s; ++j) senses.push_back((int32_t)refs->GetRefSenseID(entryID, j));
      Str_WriteInt32(out, (int32_t)senses.size());
      for (int32_t id : senses) Str_WriteInt32(out, id);
    }
    return out.IsOk() ? true : Fail(L"The node stream could not be written");
  }

  bool Write(zcOutStream& out, zcNode* node, bool withChildren, int depth) {
    // The same limit as in ReadBody, with the top node at depth 0, so a tree that is written is
    // not refused for its depth when read. It also bounds the recursion.
    if (depth > kMaxDepth) return Fail(L"The node tree is nested too deeply to be written");
    if (node->IsKindOfClass(NODE_TEXTNODE) || node->IsKindOfClass(NODE_CDATA)) {
      Str_WriteString(out, static_cast<zcText*>(node)->GetText());
      return out.IsOk() ? true : Fail(L"The node stream could not be written");
    }
    if (node->IsKindOfClass(NODE_ERROR)) {
      auto* e = static_cast<zcErrorNode*>(node);
      // Type 3 is written as 0x40000003; ReadError takes the flag off again and knows by it that
      // two strings follow.
      Str_WriteInt32(out, (int32_t)((e->GetErrorType() & ~kErrorWithText) | kErrorWithText));
      Str_WriteString(out, e->GetErrorText());
      Str_WriteString(out, e->GetErrorSuggestion());
      return out.IsOk() ? true : Fail(L"The node stream could not be written");
    }
    zcElement* elem = node->GetElement();
    if (!elem) return Fail(L"A node without element type cannot be written");
    // An entry brings its own ID and section. The ID and element type of a nested node are written
    // by its parent's loop below, and any other top node has neither in its record: it can only be
    // read into an existing node.
    if (elem->GetID() == ELEMID_ENTRY) {
      Str_WriteInt32(out, (int32_t)node->GetID());
      Str_WriteInt32(out, SectionIndex(node->GetParent()));
    }
    // The reference block must come before the attributes, where both reading paths look for it.
    if (node->IsKindOfClass(NODE_REFERENCES) && !WriteRefs(out, static_cast<zcReferences*>(node))) return false;
    unsigned n = elem->GetNumAttributes();
    // The count and the ID before each value let ReadBody notice that the structure it reads with
    // differs from the one used here.
    Str_WriteInt32(out, (int32_t)n);
    for (unsigned j = 0; j < n; ++j) {
      zcAttribute* attr = elem->GetAttribute(j);
      // A fixed text or number attribute still takes its place, as an empty text or 0, because the
      // reader walks the element's attributes in step with the stream.
      bool fixed = attr->GetDefaultType() == ATTRDEF_FIXED;
      Str_WriteInt32(out, (int32_t)attr->GetID());
      switch (attr->GetType()) {
        case ATTR_CDATA:
        case ATTR_LUASCRIPT:
          Str_WriteString(out, fixed ? std::wstring() : node->GetAttributeDeprecatedAsString(attr));
          break;
        case ATTR_NDATA:
          Str_WriteInt32(out, fixed ? 0 : node->GetAttributeI(attr));
          break;
        case ATTR_LIST:
          Str_WriteInt32(out, (int32_t)node->GetAttributeListID(attr));
          break;
        case ATTR_LISTN:
        case ATTR_LISTNS: {
          // Read the slot directly: it tells an unset value from an empty list.
          const zcAttrValue* v = static_cast<const zcNode*>(node)->GetValueSlot(j);
          // A value held as a single item is written as a list of one. An unset value, an empty
          // list and a single item of 0 come out alike, as count 0.
          if (v && v->ItemList()) {
            Str_WriteInt32(out, (int32_t)v->ItemList()->size());
            for (int id : *v->ItemList()) Str_WriteInt32(out, id);
          } else if (v && v->Kind() == zcAttrValue::ITEM && v->Int()) {
            Str_WriteInt32(out, 1);
            Str_WriteInt32(out, v->Int());
          } else {
            Str_WriteInt32(out, 0);
          }
          break;
        }
        // The record holds no value lengths, so a reader could not skip a value it does not know;
        // the write fails instead.
        default:
          return Fail(zStrFormat(L"Attribute %ls has an unknown data type %d", attr->GetName(), (int)attr->GetType()));
      }
    }
    // The count is written even without children, since ReadBody expects one at the end of the
    // attributes.
    if (!withChildren) {
      Str_WriteInt32(out, 0);
      return out.IsOk() ? true : Fail(L"The node stream could not be written");
    }
    Str_WriteInt32(out, node->GetNumChildren());
    for (zcNode* child : node->GetChildren()) {
      // The class takes one byte, so class values must stay within 0 to 255. Text and error
      // children have no ID or element type and go straight on to their content.
      Str_WriteByte(out, (uint8_t)child->GetClassType());
      if (child->GetElement()) {
        Str_WriteInt32(out, (int32_t)child->GetID());
        Str_WriteInt32(out, (int32_t)child->GetElement()->GetID());
      }
      if (!Write(out, child, true, depth + 1)) return false;
    }
    return out.IsOk() ? true : Fail(L"The node stream could not be written");
  }

  // ---- reading
  bool ReadRawRefs(zcInStream& in, std::vector<RawRef>& refs) {
    int32_t r = Str_ReadInt32(in);
    if (!StreamOK(in)) return false;
    // Checked before the resize, so a damaged count cannot ask for a huge allocation: with 24
    // bytes left, at most 24 / 12 = 2 references are possible.
    if (r < 0 || r > BytesLeft(in) / kMinRefItem) return Fail(zStrFormat(L"The reference count %d is not possible", r));
    refs.resize((size_t)r);
    for (RawRef& ref : refs) {
      ref.type = Str_ReadInt32(in);
      ref.entryID = Str_ReadInt32(in);
      int32_t s = Str_ReadInt32(in);
      if (!StreamOK(in)) return false;
      if (s < 0 || s > BytesLeft(in) / 4) return Fail(zStrFormat(L"The sense count %d is not possible", s));
      ref.senses.resize((size_t)s);
      for (int32_t& id : ref.senses) id = Str_ReadInt32(in);
      if (!StreamOK(in)) return false;
    }
    return true;
  }

  void ApplyRefs(zcNode* node, const std::vector<RawRef>& refs) {
    auto* target = static_cast<zcReferences*>(node);
    for (const RawRef& ref : refs) {
      moID entryID = (moID)ref.entryID;
      // A repeated reference is not added again, but its senses are still merged below. Entry 5
      // with senses 1, 2 followed by entry 5 with senses 2, 3 ends as one reference with 1, 2, 3
      // and two warnings. References the node held before the read count as well.
      if (target->HasRefEntry(entryID)) {
        zcEntry* entry = zGetNodeEntry(node);
        const wchar_t* lemma = entry ? entry->GetLemmaSign() : nullptr;
        Warn(zStrFormat(L"Warning: Duplicate reference. This will automatically be corrected. %ls(id=%d)->(id=%d)",
                      lemma ? lemma : L"", entry ? (int)entry->GetID() : 0, ref.entryID));
        // The merged list no longer matches the record, so the entry is marked as changed.
        if (entry) entry->SetChanged(true, false);
      } else {
        target->AddRefEntry(entryID, (moID)ref.type);
      }
      for (int32_t sense : ref.senses) {
        if (target->HasRefSense(entryID, (moID)sense))
          Warn(L"Warning: Duplicate reference sense. This will automatically be corrected.");
        else
          target->AddRefSense(entryID, (moID)sense, (moID)ref.type);
      }
    }
  }

  void Warn(const std::wstring& text) {
    if (codec.m_Sink) codec.m_Sink(text);
  }

  bool ClaimID(moID id) {
    // ID 0 means "none". The document is asked last, and not at all while decoding detached: that
    // may run on a worker thread, which must not look up nodes, so AttachEntry makes up for it.
    if (id == 0) return Fail(L"An element node in the stream has no node ID");
    if (!FirstTime(id)) return Fail(zStrFormat(L"Node ID %u appears twice in the stream", id));
    if (!bDetached && doc->FindNodeByID(id)) return Fail(zStrFormat(L"Node ID %u is already used in the document", id));
    return true;
  }

  // An error node's record: its type, and in the current form its text and message (a record
  // of the older form has the type alone).
  bool ReadError(zcInStream& in, zcErrorNode* e) {
    const int32_t type = Str_ReadInt32(in);
    if (!StreamOK(in)) return false;
    // The type is set for both forms: 0x40000003 gives type 3 and goes on to the strings, a plain
    // 3 gives type 3 and ends the record.
    e->SetErrorType((unsigned)type & ~kErrorWithText);
    if (!((unsigned)type & kErrorWithText)) return true;
    std::wstring text, message;
    // The result is false either way: StreamOK reports a stream that broke off, and the second
    // message serves when the stream itself is still in order. Other failed string reads use the
    // same pattern.
    if (!Str_ReadString(in, text) || !Str_ReadString(in, message))
      return StreamOK(in) && Fail(L"The text of an error node could not be read");
    e->SetErrorText(text);
    e->SetErrorSuggestion(message);
    return true;
  }

  // Attributes and children of an element node (the header and reference block are read).
  bool ReadBody(zcInStream& in, zcNode* node, int depth) {
    // The node must be a newly made one, as it is in each call here: list items and children are
    // added to what it holds. On failure it is left half filled, and the caller frees it with
    // everything attached so far.
    zcElement* elem = node->GetElement();
    int32_t count = Str_ReadInt32(in);
    if (!StreamOK(in)) return false;
    // The sign is tested before the cast, since -1 would become a large unsigned count.
    if (count < 0 || (unsigned)count != elem->GetNumAttributes())
      return Fail(zStrFormat(L"The stream has %d attributes for element %ls, which has %u", count, elem->GetName(),
                           elem->GetNumAttributes()));
    for (int32_t j = 0; j < count; ++j) {
      zcAttribute* attr = elem->GetAttribute((unsigned)j);
      int32_t id = Str_ReadInt32(in);
      if (!StreamOK(in)) return false;
      // Values are matched by position and confirmed by ID. Without this, attributes reordered in
      // the structure would silently receive each other's values.
      if ((moID)id != attr->GetID())
        return Fail(zStrFormat(L"Attribute %d of element %ls has ID %u in the document, %d in the stream", j,
                             elem->GetName(), attr->GetID(), id));
      switch (attr->GetType()) {
        case ATTR_CDATA:
        case ATTR_LUASCRIPT:
          if (!Str_ReadString16(in, units)) return StreamOK(in) && Fail(L"A text value could not be read");
          // The text has been read by now, so a missing slot drops the value without putting the
          // stream out of step.
          if (zcAttrValue* v = node->GetValueSlot((unsigned)j)) v->SetTextUTF16For(attr, units);
          break;
        case ATTR_NDATA: {
          int32_t v = Str_ReadInt32(in);
          if (!StreamOK(in)) return false;
          node->SetAttributeI(attr, v);
          break;
        }
        case ATTR_LIST: {
          int32_t v = Str_ReadInt32(in);
          if (!StreamOK(in)) return false;
          node->SetAttributeListID(attr, (unsigned)v);
          break;
        }
        case ATTR_LISTN:
        case ATTR_LISTNS: {
          int32_t k = Str_ReadInt32(in);
          if (!StreamOK(in)) return false;
          if (k < 0 || k > BytesLeft(in) / 4) return Fail(zStrFormat(L"The list item count %d is not possible", k));
          for (int32_t i = 0; i < k; ++i) {
            int32_t item = Str_ReadInt32(in);
            if (!StreamOK(in)) return false;
            node->AddAttributeListID(attr, (unsigned)item);
          }
          break;
        }
        default:
          return Fail(zStrFormat(L"Attribute %ls has an unknown data type %d", attr->GetName(), (int)attr->GetType()));
      }
    }
    int32_t children = Str_ReadInt32(in);
    if (!StreamOK(in)) return false;
    // With 20 bytes left, at most 20 / 5 = 4 children are possible; this also keeps the
    // reservation below within bounds.
    if (children < 0 || children > BytesLeft(in) / kMinChildRecord)
      return Fail(zStrFormat(L"The child count %d is not possible", children));
    if (children == 0) return true;
    // Tested after the return for no children, so a childless node at the greatest depth is still
    // accepted.
    if (depth + 1 > kMaxDepth) return Fail(L"The node stream is nested too deeply");
    node->ReserveSpaceForChildren(node->GetNumChildren() + children);
    zcDTD* dtd = doc->GetDTD();
    for (int32_t c = 0; c < children; ++c) {
      int cls = Str_ReadByte(in);
      if (!StreamOK(in)) return false;
      if (cls == NODE_TEXTNODE || cls == NODE_CDATA) {
        if (!Str_ReadString16(in, units)) return StreamOK(in) && Fail(L"A text could not be read");
        node->AddChildLast(zNewTextNodeUTF16(units, cls == NODE_CDATA));
      } else if (cls == NODE_ERROR) {
        zcErrorNode* e = doc->AllocateErrorNode();
        if (!e) return Fail(L"An error node could not be created");
        // Attached before its content is read, so that a failure in ReadError frees it along with
        // the tree.
        node->AddChildLast(e);
        if (!ReadError(in, e)) return false;
      } else if (IsElementClass(cls)) {
        int32_t id = Str_ReadInt32(in);
        int32_t elemID = Str_ReadInt32(in);
        if (!StreamOK(in)) return false;
        zcElement* childElem = dtd ? dtd->GetElementByID((moID)elemID) : nullptr;
        if (!childElem) return Fail(zStrFormat(L"The stream names element ID %d, which the structure lacks", elemID));
        int childClass = childElem->GetClass();
        // The class byte only selects the form of the record; what may be nested is decided by the
        // element type. A nested entry would also bring a header of its own, which this loop does
        // not read.
        if (childClass == NODE_DICTIONARY || childClass == NODE_SECTION || childElem->GetID() == ELEMID_ENTRY)
          return Fail(zStrFormat(L"Element %ls cannot be nested in a node", childElem->GetName()));
        // Claimed before the node is made, so a refused ID leaves no child to free.
        if (!ClaimID((moID)id)) return false;
        zcNode* child = doc->AllocateElement(childElem, false, true);
        if (!child) return Fail(zStrFormat(L"A node of element %ls could not be created", childElem->GetName()));
        child->SetID((moID)id);
        node->AddChildLast(child);
        // AddChildLast gives no result here, so a refusal shows in the parent pointer. The child
        // then belongs to no tree and must be freed at this point; once attached, it goes with its
        // parent.
        if (child->GetParent() != node) {
          zDeleteTree(child);
          return Fail(zStrFormat(L"A node of element %ls could not be attached", childElem->GetName()));
        }
        if (child->IsKindOfClass(NODE_REFERENCES)) {
          std::vector<RawRef> refs;
          if (!ReadRawRefs(in, refs)) return false;
          ApplyRefs(child, refs);
        }
        if (!ReadBody(in, child, depth + 1)) return false;
      } else {
        return Fail(zStrFormat(L"Unknown node class %d in the stream", cls));
      }
    }
    return true;
  }

  zcLanguage* SectionAt(int32_t id, int32_t sectionIndex) {
    zcDictionary* dict = doc->GetDictionary();
    // The callers deal with -1 first, so a negative index arriving here is an error.
    if (!dict || sectionIndex < 0 || sectionIndex >= dict->GetNumSections()) {
      Fail(zStrFormat(L"Entry %d names section %d, which the dictionary lacks", id, sectionIndex));
      return nullptr;
    }
    return dict->GetLanguage(sectionIndex);
  }

  // The entry record after its header: a new detached entry with the ID written.
  zcNode* DecodeEntryBody(zcInStream& in, int32_t id) {
    if (!ClaimID((moID)id)) return nullptr;
    zcNode* entry = doc->AllocateElementByID(ELEMID_ENTRY, false, true);
    if (!entry) {
      Fail(L"The structure has no entry element");
      return nullptr;
    }
    entry->SetID((moID)id);
    // The entry hangs in no section yet, so a failure frees it and leaves the document's sections
    // as they were.
    if (!ReadBody(in, entry, 0)) {
      zDeleteTree(entry);
      return nullptr;
    }
    // Runs when the entry is complete and still unattached, so for DecodeEntry it happens on the
    // decoding thread.
    CalculateAutoNumbering(entry);
    return entry;
  }

  // Appends a decoded entry to its section (when it names one); frees it when refused.
  zcNode* Attach(zcNode* entry, zcLanguage* section) {
    // Without a section the entry stays detached, and the caller has to keep or free it.
    if (!section) return entry;
    section->AddChildLast(entry);
    if (entry->GetParent() != section) {
      Fail(zStrFormat(L"Entry %u could not be added to its section", entry->GetID()));
      zDeleteTree(entry);
      return nullptr;
    }
    return entry;
  }

  zcNode* ReadNewEntry(zcInStream& in) {
    int32_t id = Str_ReadInt32(in);
    int32_t sectionIndex = Str_ReadInt32(in);
    if (!StreamOK(in)) return nullptr;
    zcLanguage* section = nullptr;
    // The section is resolved before the body is read, so a wrong index is refused without
    // building any nodes.
    if (sectionIndex != -1 && !(section = SectionAt(id, sectionIndex))) return nullptr;
    zcNode* entry = DecodeEntryBody(in, id);
    return entry ? Attach(entry, section) : nullptr;
  }

  zcNode* DecodeEntry(zcInStream& in, int32_t& sectionIndex) {
    // Makes ClaimID check IDs against this record alone. The section index is likewise handed out
    // unchecked; AttachEntry tests both against the document.
    bDetached = true;
    int32_t id = Str_ReadInt32(in);
    sectionIndex = Str_ReadInt32(in);
    if (!StreamOK(in)) return nullptr;
    return DecodeEntryBody(in, id);
  }

  // `ids`: the entry's element IDs from its decoding, or null to take them from its nodes.
  zcNode* AttachEntry(zcNode* entry, int32_t sectionIndex, const uint32_t* ids, size_t count) {
    // Takes over the entry: the refusals below free it, so after a null result the caller must not
    // use the pointer again.
    zcLanguage* section = nullptr;
    if (sectionIndex != -1 && !(section = SectionAt((int32_t)entry->GetID(), sectionIndex))) {
      zDeleteTree(entry);
      return nullptr;
    }
    // The IDs were checked against each other while decoding; now against the document.
    const auto refuse = [&](moID id) {
      Fail(zStrFormat(L"Node ID %u is already used in the document", id));
      zDeleteTree(entry);
      return nullptr;
    };
    // With the list from decoding there is no need to walk the tree, but an ID that the list lacks
    // is not checked.
    if (ids) {
      for (size_t i = 0; i < count; ++i)
        if (doc->FindNodeByID(ids[i])) return refuse(ids[i]);
      return Attach(entry, section);
    }
    // Walks the tree with a stack of its own instead of recursion. Nodes without an element, such
    // as text, are passed over because the stream gives them no ID.
    std::vector<zcNode*> stack{entry};
    while (!stack.empty()) {
      zcNode* n = stack.back();
      stack.pop_back();
      if (n->GetElement() && doc->FindNodeByID(n->GetID())) return refuse(n->GetID());
      stack.insert(stack.end(), n->GetChildren().begin(), n->GetChildren().end());
    }
    return Attach(entry, section);
  }

  zcNode* ReadInto(zcInStream& in, zcNode* node) {
    if (node->IsKindOfClass(NODE_TEXTNODE) || node->IsKindOfClass(NODE_CDATA)) {
      std::wstring text;
      if (!Str_ReadString(in, text)) {
        StreamOK(in) && Fail(L"A text could not be read");
        return nullptr;
      }
      static_cast<zcText*>(node)->SetText(text);
      return node;
    }
    if (node->IsKindOfClass(NODE_ERROR)) return ReadError(in, static_cast<zcErrorNode*>(node)) ? node : nullptr;
    zcElement* elem = node->GetElement();
    if (!elem) {
      Fail(L"The target node has no element type");
      return nullptr;
    }
    if (elem->GetID() == ELEMID_ENTRY) {
      // The ID and section index are read only to get past them: the target keeps its own ID and
      // its place in the document.
      Str_ReadInt32(in);
      Str_ReadInt32(in);
      if (!StreamOK(in)) return nullptr;
    }
    // Read now because the block comes before the attributes, but applied only after the body was
    // accepted.
    std::vector<RawRef> refs;
    bool isRefs = node->IsKindOfClass(NODE_REFERENCES);
    if (isRefs && !ReadRawRefs(in, refs)) return nullptr;
    // Read into a detached twin so that a refused record leaves the node untouched.
    std::unique_ptr<zcNode, void (*)(zcNode*)> twin(doc->AllocateElement(elem, false, true), zDeleteTree);
    if (!twin) {
      Fail(L"A node could not be created");
      return nullptr;
    }
    if (!ReadBody(in, twin.get(), 0)) return nullptr;
    // From here on the record is accepted. Attribute values replace those of the node, while
    // children are appended after the ones it already has.
    for (unsigned i = 0; i < twin->GetNumAttributes() && i < node->GetNumAttributes(); ++i)
      node->GetValueSlot(i)->CopyFrom(*twin->GetValueSlot(i));
    // The children are listed first, since removing them changes the twin's own list. Removal runs
    // from the last index down (2, 1, 0 for three), so the remaining indices stay valid, and it
    // keeps the twin's deletion from freeing nodes that now go to the target.
    std::vector<zcNode*> moved(twin->GetChildren().begin(), twin->GetChildren().end());
    for (size_t i = moved.size(); i-- > 0;) twin->RemoveChildByIndex((unsigned)i);
    node->ReserveSpaceForChildren(node->GetNumChildren() + (int)moved.size());
    for (zcNode* c : moved) node->AddChildLast(c);
    if (isRefs) ApplyRefs(node, refs);
    if (!moved.empty()) CalculateAutoNumbering(node);
    return node;
  }
};

zcNodeStreamCodec::zcNodeStreamCodec(zcDocument* doc, WarningSink sink) : m_pDoc(doc), m_Sink(std::move(sink)) {}

bool zcNodeStreamCodec::WriteNode(zcOutStream& out, zcNode* node, bool withChildren) {
  m_sError.clear();
  Impl impl(*this);
  if (!node) return impl.Fail(L"No node to write");
  // Exceptions end here and become an error text. Whatever was written before a failure stays in
  // the stream, so the caller must discard a partial record.
  try {
    return impl.Write(out, node, withChildren, 0);
  } catch (...) {
    return impl.Fail(L"The node stream could not be written (out of memory)");
  }
}

zcNode* zcNodeStreamCodec::ReadNode(zcInStream& in, zcNode* node) {
  m_sError.clear();
  Impl impl(*this);
  if (!m_pDoc || !m_pDoc->GetDTD()) {
    impl.Fail(L"The document has no structure definition");
    return nullptr;
  }
  if (!in.IsOk()) {
    impl.StreamOK(in);
    return nullptr;
  }
  try {
    // With a target node the record fills that node; with null it must be an entry record and
    // yields a new entry.
    return node ? impl.ReadInto(in, node) : impl.ReadNewEntry(in);
  } catch (const std::length_error& e) {  // a text too long, or no element type tag left
    impl.Fail(L"The node stream could not be read: " + zFromUTF8(e.what()));
    return nullptr;
  } catch (...) {
    impl.Fail(L"The node stream could not be read (out of memory)");
    return nullptr;
  }
}

zcNode* zcNodeStreamCodec::DecodeEntry(zcInStream& in, int32_t& sectionIndex) {
  m_sError.clear();
  // Gives the caller a defined index even when the call ends before the header is read.
  sectionIndex = -1;
  Impl impl(*this);
  if (!m_pDoc || !m_pDoc->GetDTD()) {
    impl.Fail(L"The document has no structure definition");
    return nullptr;
  }
  if (!in.IsOk()) {
    impl.StreamOK(in);
    return nullptr;
  }
  try {
    return impl.DecodeEntry(in, sectionIndex);
  } catch (const std::length_error& e) {  // a text too long, or no element type tag left
    impl.Fail(L"The node stream could not be read: " + zFromUTF8(e.what()));
    return nullptr;
  } catch (...) {
    impl.Fail(L"The node stream could not be read (out of memory)");
    return nullptr;
  }
}

zcNode* zcNodeStreamCodec::AttachEntry(zcNode* entry, int32_t sectionIndex) {
  return AttachEntry(entry, sectionIndex, nullptr, 0);
}

zcNode* zcNodeStreamCodec::AttachEntry(zcNode* entry, int32_t sectionIndex, const uint32_t* ids, size_t count) {
  // Making the Impl below empties m_aSeen, which would leave `ids` pointing at a cleared list. The
  // copy has an address of its own, so the inner call passes this test and the recursion ends
  // after one step.
  if (ids && ids == m_aSeen.data()) {  // this codec's own list, which the attach reuses
    const std::vector<uint32_t> own(ids, ids + count);
    return AttachEntry(entry, sectionIndex, own.data(), own.size());
  }
  m_sError.clear();
  Impl impl(*this);
  if (!entry) {
    impl.Fail(L"No entry to attach");
    return nullptr;
  }
  try {
    return impl.AttachEntry(entry, sectionIndex, ids, count);
  } catch (...) {
    impl.Fail(L"The entry could not be attached (out of memory)");
    return nullptr;
  }
}

bool zcNodeStreamCodec::WriteReferences(zcOutStream& out, zcReferences* refs) {
  m_sError.clear();
  Impl impl(*this);
  if (!refs) return impl.Fail(L"No references node to write");
  return impl.WriteRefs(out, refs);
}

bool zcNodeStreamCodec::ReadReferences(zcInStream& in, zcNode* node) {
  m_sError.clear();
  Impl impl(*this);
  if (!node || !node->IsKindOfClass(NODE_REFERENCES)) return impl.Fail(L"The target is not a references node");
  try {
    std::vector<RawRef> refs;
    if (!impl.ReadRawRefs(in, refs)) return false;
    // Adds to the references the node already has; those the block repeats are reported as
    // duplicates.
    impl.ApplyRefs(node, refs);
    return true;
  } catch (...) {
    return impl.Fail(L"The reference block could not be read (out of memory)");
  }
}

bool TestCached_WriteNodeToStream(zcDocument* doc, zcOutStream* out, zcNode* node, bool withChildren) {
  if (!doc || !out || !node) return false;
  zcNodeStreamCodec codec(doc);
  // The codec lives only for this call, so its error text is lost and the caller learns just
  // success or failure.
  return codec.WriteNode(*out, node, withChildren);
}

zcNode* TestCached_ReadNodeFromStream(zcDocument* doc, zcInStream* in, zcNode* node) {
  if (!doc || !in) return nullptr;
  zcNodeStreamCodec codec(doc);
  return codec.ReadNode(*in, node);
}

void WriteSortOrdersToStream(zcDocument* doc, zcOutStream* out) {
  if (!doc || !out) return;
  unsigned n = doc->GetNumSortMethods();
  Str_WriteInt32(*out, (int32_t)n);
  for (unsigned i = 0; i < n; ++i) {
    zcSortMethod* m = doc->GetSortMethod(i);
    Str_WriteString(*out, zGUIDToString(m->GetID()));
    Str_WriteString(*out, m->GetName());
    Str_WriteInt32(*out, (int32_t)m->GetCfgSize());
    // An empty configuration is a size of 0 with no bytes after it, and the reader skips its read
    // in the same way.
    if (m->GetCfgSize()) out->Write(m->GetCfgData(), m->GetCfgSize());
  }
}

bool ReadSortOrdersFromStream(zcDocument* doc, zcInStream* in) {
  if (!doc || !in) return false;
  struct Parsed {
    zGUID guid;
    std::wstring name;
    std::vector<uint8_t> cfg;
  };
  try {
    int32_t n = Str_ReadInt32(*in);
    // A method takes at least 12 bytes, so with 36 bytes left a count above 3 is refused before
    // the vector is made.
    if (!in->IsOk() || n < 0 || n > BytesLeft(*in) / kMinSortMethod) return false;
    std::vector<Parsed> methods((size_t)n);
    for (Parsed& p : methods) {
      std::wstring guidText;
      if (!Str_ReadString(*in, guidText) || !zStringToGUID(p.guid, guidText)) return false;
      if (!Str_ReadString(*in, p.name)) return false;
      int32_t k = Str_ReadInt32(*in);
      // The size is held against the bytes left before the buffer is made, and a short read below
      // refuses the whole list.
      if (!in->IsOk() || k < 0 || k > BytesLeft(*in)) return false;
      p.cfg.resize((size_t)k);
      if (k && in->Read(p.cfg.data(), (size_t)k) != (size_t)k) return false;
    }
    // The document is touched only after the whole list was parsed, so one that breaks off in its
    // last method adds none of the earlier ones.
    for (Parsed& p : methods) {
      auto* m = new zcSortMethod;
      m->Init(p.guid);
      m->InitUsingCfgData(p.cfg.data(), (unsigned)p.cfg.size());
      m->SetName(p.name.c_str());
      doc->AddSortMethod(m);
    }
    return true;
  } catch (...) {
    return false;
  }
}

std::string zNodeToHex(zcDocument* doc, zcNode* node, bool withChildren) {
  zcMemoryOutStream out;
  // An empty string means failure, since a written record holds at least a count or a text.
  if (!TestCached_WriteNodeToStream(doc, &out, node, withChildren)) return {};
  return zBinToHexU(out.GetData(), out.GetSize());
}

zcNode* zNodeFromHex(zcDocument* doc, std::string_view hex, zcNode* node, std::wstring* error) {
  std::vector<uint8_t> bytes;
  if (!zHexToBin(hex, bytes)) {
    if (error) *error = L"The node data is not hexadecimal text";
    return nullptr;
  }
  if (!doc) {
    if (error) *error = L"No document";
    return nullptr;
  }
  // The stream reads from `bytes`, which therefore has to live until ReadNode returns.
  zcMemoryInStream in(bytes);
  zcNodeStreamCodec codec(doc);
  zcNode* result = codec.ReadNode(in, node);
  // Written on success as well, which clears a message left from an earlier call.
  if (error) *error = codec.GetLastError();
  return result;
}

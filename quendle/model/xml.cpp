// Native XML text of node trees: the writer and a strict reader that builds the new nodes aside
// and changes the tree only when the whole text was read without a problem.
#include <algorithm>
#include <cwctype>
#include <memory>

#include "quendle/base/log.h"
#include "quendle/model/clone.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/model/node.h"
#include "quendle/model/nodeutil.h"
#include "quendle/text/strings.h"
#include "quendle/model/references.h"
#include "quendle/text/escape.h"

using namespace zdmodel;

namespace {
// AttrText writes this entity between list items, and ReadValue turns it back into \x1F before
// entity lookup. Its spelling is part of the text format: change it here and text written earlier
// fails as an unknown entity, unless the DTD happens to define one by that name.
const wchar_t* const kListSep = L"&zedralex__list__seperator;";
const wchar_t* const kRefTag = L"_ref";
const wchar_t* const kSenseTag = L"_sense";

// Node fragments are read back by the model's own parser, which takes control characters as
// references: nothing is lost.
void Escape(std::wstring& out, const std::wstring& s, bool attr) {
  zAppendEscapedXML(out, s, attr ? zXML_ATTRIBUTE : zXML_CONTENT, zXML_CONTROLS_CHARREF);
}

// The value of one attribute as written: list items by text; several joined by the list entity.
std::wstring AttrText(const zcNode* n, const zcAttribute* a) {
  // Each item is escaped on its own before joining, so the ampersand of the separator entity
  // itself stays intact. An ID without a text in the list is written as its number.
  if (a->IsMultiList()) {
    std::wstring out;
    const std::vector<int>& ids = n->GetAttributeListN(a);
    for (size_t i = 0; i < ids.size(); ++i) {
      if (i) out += kListSep;
      const wchar_t* t = a->GetList() ? a->GetList()->GetTextFromID(ids[i]) : nullptr;
      std::wstring esc;
      Escape(esc, t ? t : std::to_wstring(ids[i]), true);
      out += esc;
    }
    return out;
  }
  std::wstring esc;
  Escape(esc, n->GetAttributeDeprecatedAsString(a, L","), true);
  return esc;
}

// Entry 12 of type 3 with sense 40 of type 1 becomes <_ref entry="12" type="3"><_sense id="40"
// type="1"/></_ref>; an entry without senses closes itself. The type of a sense is looked up by
// the sense ID alone, not by entry and sense.
void WriteRefs(std::wstring& out, zcReferences* r) {
  for (int i = 0; i < r->GetNumRefEntries(); ++i) {
    moID e = r->GetRefEntryID(i);
    out += L"<_ref entry=\"" + std::to_wstring(e) + L"\" type=\"" + std::to_wstring(r->GetRefType(i)) + L"\"";
    int ns = r->GetNumRefSenses(e);
    if (!ns) {
      out += L"/>";
      continue;
    }
    out += L">";
    for (int k = 0; k < ns; ++k) {
      moID s = r->GetRefSenseID(e, k);
      out += L"<_sense id=\"" + std::to_wstring(s) + L"\" type=\"" + std::to_wstring(r->GetRefTypeBySense(s)) + L"\"/>";
    }
    out += L"</_ref>";
  }
}

// Declared ahead because Write and WriteChildren call each other down the tree.
void Write(std::wstring& out, zcNode* n, bool bChildren, bool bIDs, bool bAttrs);

void WriteChildren(std::wstring& out, zcNode* n, bool bIDs, bool bAttrs) {
  for (zcNode* c : n->GetChildren()) Write(out, c, true, bIDs, bAttrs);
}

void Write(std::wstring& out, zcNode* n, bool bChildren, bool bIDs, bool bAttrs) {
  int cls = n->GetClassType();
  // These kinds produce their own text through their GenerateXML. zcNode::GenerateXML comes back
  // to Write, so a class that reports one of these types must bring its own version, or the two
  // would call each other without end.
  if (cls == NODE_TEXTNODE || cls == NODE_CDATA || cls == NODE_ERROR) {
    out += n->GenerateXML(bChildren, bIDs, bAttrs);
    return;
  }
  zcElement* e = n->GetElement();
  if (!e) {  // a plain node without element type: only its content
    if (bChildren) WriteChildren(out, n, bIDs, bAttrs);
    return;
  }
  std::wstring name = e->GetName();
  out += L"<" + name;
  if (bIDs && n->GetID()) out += L" id=\"" + std::to_wstring(n->GetID()) + L"\"";
  if (bAttrs) {
    // The same index addresses the node's values and the element's attributes, so both must keep
    // the same order.
    for (unsigned i = 0; i < n->GetNumAttributes(); ++i) {
      zcAttribute* a = e->GetAttribute(i);
      // A fixed value belongs to the DTD. The reader accepts it when it is present and equal but
      // stores nothing, so leaving it out loses nothing.
      if (!a || a->GetDefaultType() == ATTRDEF_FIXED) continue;
      std::wstring v = AttrText(n, a);
      // An empty value is dropped when the default is empty too. With a default of "1", a cleared
      // attribute is written as name="", because ReadStartTag sets the defaults first and silence
      // would leave the default in place.
      if (v.empty() && !*a->GetDefault()) continue;
      out += L" ";
      out += a->GetName();
      out += L"=\"" + v + L"\"";
    }
  }
  out += L">";
  if (bChildren) {
    if (cls == NODE_REFERENCES) WriteRefs(out, static_cast<zcReferences*>(n));
    WriteChildren(out, n, bIDs, bAttrs);
  }
  out += L"</" + name + L">";
}

// ---------------------------------------------------------------- reader

thread_local zsParseError t_LastError;

struct Parsed {
  zcNode* node = nullptr;  // owned until committed
  bool ownForm = false;
};

// Reads one text with a single cursor `p` and an explicit stack of open tags instead of recursion.
// ReadStartTag opens a Frame, Place closes it into its parent, and finished top-level nodes land
// in the caller's list. Nothing is attached to the target here; target and document serve to judge
// IDs. An instance is meant for one text, because the cursor and the used IDs are not reset.
class Reader {
public:
  // The text is held by reference and must outlive the reader.
  Reader(const std::wstring& text, zcDocument* doc, zcDTD* dtd, zcNode* target) : s(text), doc(doc), dtd(dtd), target(target) {}

  // Children of the target from this index on are being replaced (their IDs may be reused).
  int replacedFrom = -1;

  // Parses content into `out`; false with the error set on any problem.
  bool ParseContent(std::vector<zcNode*>& out) {
    std::vector<Frame> stack;
    // Characters and decoded references gather here until markup ends the run, so a &amp; b gives
    // one text node and not three.
    std::wstring text;
    bool textIsCData = false;
    // An empty run makes no node, so an empty CDATA section disappears. White space is not
    // trimmed: blanks between two tags become a text node.
    auto flushText = [&](std::vector<zcNode*>& into) {
      if (text.empty()) return;
      into.push_back(zNewTextNode(text, textIsCData));
      text.clear();
    };
    // Looked up afresh at each use, because pushing a frame may move the stack's storage and
    // popping changes which list is current.
    auto currentList = [&]() -> std::vector<zcNode*>& { return stack.empty() ? out : stack.back().children; };
    while (p < s.size()) {
      wchar_t c = s[p];
      if (c == L'<') {
        if (s.compare(p, 9, L"<![CDATA[") == 0) {
          size_t end = s.find(L"]]>", p + 9);
          if (end == std::wstring::npos) return Fail(PARSEERROR_UNESCAPEDLT, p, L"unterminated CDATA section");
          // Adjacent CDATA sections stay in one run. This undoes the split made by
          // zcCDATA::GenerateXML, so text containing the end mark comes back as one node.
          if (!textIsCData) flushText(currentList());
          textIsCData = true;
          text += s.substr(p + 9, end - p - 9);
          p = end + 3;
          continue;
        }
        if (textIsCData) flushText(currentList());
        textIsCData = false;
        // Comments are dropped, which also means that an error node, written as a comment, does
        // not come back. Plain text before and after a comment stays in one run: ab<!--x-->cd
        // gives the single text "abcd".
        if (s.compare(p, 4, L"<!--") == 0) {
          size_t end = s.find(L"-->", p + 4);
          if (end == std::wstring::npos) return Fail(PARSEERROR_UNESCAPEDLT, p, L"unterminated comment");
          p = end + 3;
          continue;
        }
        if (s.compare(p, 2, L"<?") == 0) {
          size_t end = s.find(L"?>", p + 2);
          if (end == std::wstring::npos) return Fail(PARSEERROR_UNESCAPEDLT, p, L"unterminated processing instruction");
          p = end + 2;
          continue;
        }
        if (s.compare(p, 2, L"</") == 0) {
          // Pending text belongs to the element being closed, so it has to be stored before the
          // frame leaves the stack.
          flushText(currentList());
          size_t at = p;
          p += 2;
          std::wstring name = ReadName();
          if (name.empty()) {
            if (p < s.size() && s[p] == L'>') return Fail(PARSEERROR_MISSINGTAGNAME, at, L"end tag without a name");
            return Fail(PARSEERROR_UNESCAPEDLTSLASH, at, L"\"</\" in text");
          }
          SkipSpace();
          if (p >= s.size() || s[p] != L'>') return Fail(PARSEERROR_INVALIDENDTAG, at, L"invalid end tag </" + name);
          ++p;
          // Names must match exactly, including case. The empty test comes first because back() on
          // an empty stack is undefined.
          if (stack.empty() || stack.back().name != name)
            return Fail(PARSEERROR_UNMATCHEDENDTAG, at, L"end tag </" + name + L"> without its start tag");
          // The frame is taken off first because Place treats the top of the stack as the parent.
          // The move leaves the old frame's child list empty, so its destructor deletes nothing.
          Frame f = std::move(stack.back());
          stack.pop_back();
          if (!Place(f, stack, out)) return false;
          continue;
        }
        // Text in front of the tag goes to the enclosing list before the new frame is pushed;
        // afterwards it would end up inside the new element.
        flushText(currentList());
        Frame f;
        bool selfClosing = false;
        if (!ReadStartTag(f, selfClosing, stack.empty() ? nullptr : &stack.back())) return false;
        if (selfClosing) {
          if (!Place(f, stack, out)) return false;
        } else {
          stack.push_back(std::move(f));
        }
        continue;
      }
      if (textIsCData) flushText(currentList());
      textIsCData = false;
      if (c == L'&') {
        std::wstring v;
        if (!ReadReference(v)) return false;
        text += v;
        continue;
      }
      text += c;
      ++p;
    }
    flushText(currentList());
    // The error points at the innermost open start tag, not at the end of the text. Unfinished
    // frames free their own nodes, while finished top-level nodes stay in `out` for the caller to
    // delete.
    if (!stack.empty()) {
      Frame& f = stack.back();
      return Fail(PARSEERROR_UNMATCHEDTAG, f.start, L"start tag <" + f.name + L"> is never closed");
    }
    return true;
  }

private:
  // One open tag. Until Place hands them on, the frame owns its node and the raw pointers in
  // `children`. Frames for _ref and _sense have no node and carry their numbers in the fields
  // below.
  struct Frame {
    std::wstring name;
    size_t start = 0;
    std::unique_ptr<zcNode> node;
    std::vector<zcNode*> children;
    bool isRef = false, isSense = false;
    // `refType` serves both kinds of frame: the type of a _ref or that of a _sense. Zero in
    // `refEntry` or `senseID` means not given, and Place rejects it.
    moID refEntry = 0, refType = 0, senseID = 0;
    std::vector<std::pair<moID, moID>> senses;  // (sense ID, type) of a _ref
    ~Frame() {
      for (zcNode* c : children) delete c;
    }
    // Frames are moved, not copied: a second owner of the same child pointers would delete them
    // twice.
    Frame() = default;
    Frame(Frame&&) = default;
    Frame& operator=(Frame&&) = default;
  };

  bool Fail(unsigned type, size_t at, const std::wstring& text) {
    t_LastError.nType = type;
    t_LastError.nOffset = at;
    t_LastError.sText = text;
    int line = 1, col = 1;
    for (size_t i = 0; i < at && i < s.size(); ++i) {
      if (s[i] == L'\n') {
        ++line;
        col = 1;
      } else ++col;
    }
    t_LastError.nLine = line;
    t_LastError.nColumn = col;
    return false;
  }

  // Anything above 0x7F is accepted, so names in other scripts pass here; whether the name exists
  // is decided by the later lookup in the DTD.
  static bool NameStart(wchar_t c) { return std::iswalpha(c) || c == L'_' || c == L':' || c > 0x7F; }
  static bool NameChar(wchar_t c) { return NameStart(c) || std::iswdigit(c) || c == L'-' || c == L'.'; }

  // Returns an empty string and leaves the cursor alone when no name starts here. Callers rely on
  // that to pick the fitting error from the character found.
  std::wstring ReadName() {
    size_t b = p;
    if (p < s.size() && NameStart(s[p])) {
      ++p;
      while (p < s.size() && NameChar(s[p])) ++p;
    }
    return s.substr(b, p - b);
  }

  void SkipSpace() {
    while (p < s.size() && std::iswspace(s[p])) ++p;
  }

  // Appends the decoded characters and moves the cursor past the semicolon. The limit of 64 keeps
  // a stray ampersand from pairing with a distant semicolon, and leaves room for names of up to 63
  // characters.
  bool ReadReference(std::wstring& out) {
    size_t at = p;
    size_t end = s.find(L';', p);
    if (end == std::wstring::npos || end - p > 64) return Fail(PARSEERROR_INVALIDREFERENCE, at, L"\"&\" without a reference");
    std::wstring ref = s.substr(p + 1, end - p - 1);
    p = end + 1;
    if (ref.size() > 1 && ref[0] == L'#') {
      unsigned long v = 0;
      wchar_t* stop = nullptr;
      // Both &#x41; and &#65; give "A": the hexadecimal digits begin after "#x", the decimal ones
      // after "#".
      if (ref[1] == L'x' || ref[1] == L'X') v = wcstoul(ref.c_str() + 2, &stop, 16);
      else v = wcstoul(ref.c_str() + 1, &stop, 10);
      // Rejects trailing characters, zero (also the result when there are no digits), surrogate
      // values and anything above the Unicode range. A number too large for wcstoul comes back as
      // its maximum and fails the same upper limit.
      if (!stop || *stop || v == 0 || v > 0x10FFFF || (v >= 0xD800 && v < 0xE000))
        return Fail(PARSEERROR_INVALIDREFERENCE, at, L"invalid character reference &" + ref + L";");
      out += (wchar_t)v;
      return true;
    }
    static const struct {
      const wchar_t* n;
      wchar_t v;
    } pre[] = {{L"lt", L'<'}, {L"gt", L'>'}, {L"amp", L'&'}, {L"quot", L'"'}, {L"apos", L'\''}};
    // The predefined names are tried before the DTD, so a DTD entity with one of these names has
    // no effect here.
    for (auto& e : pre)
      if (ref == e.n) {
        out += e.v;
        return true;
      }
    if (dtd)
      if (const zcEntity* e = dtd->GetEntityByName(ref.c_str())) {
        // The entity's value is appended as plain characters and not parsed again, so markup
        // inside it does not create nodes.
        out += e->GetValue();
        return true;
      }
    return Fail(PARSEERROR_INVALIDREFERENCE, at, L"unknown entity &" + ref + L";");
  }

  // Reads the value between quotes; entities decoded. Multi-value separators are kept as \x1F.
  bool ReadValue(std::wstring& out, size_t nameAt) {
    if (p >= s.size() || (s[p] != L'"' && s[p] != L'\''))
      return Fail(PARSEERROR_MISSINGQUOTATIONBEFOREATTRIBUTEVALUE, p, L"attribute value without quotation marks");
    // Either quotation mark may open the value, and the other kind is then an ordinary character
    // within it.
    wchar_t q = s[p++];
    while (p < s.size() && s[p] != q) {
      if (s[p] == L'<') return Fail(PARSEERROR_UNESCAPEDLT, p, L"\"<\" inside an attribute value");
      if (s[p] == L'&') {
        // Must be tested before ReadReference, which would look the separator up as an entity. The
        // control character marks the item borders until SetAttr splits or replaces it.
        if (s.compare(p, wcslen(kListSep), kListSep) == 0) {
          out += L'\x1F';
          p += wcslen(kListSep);
          continue;
        }
        if (!ReadReference(out)) return false;
        continue;
      }
      out += s[p++];
    }
    if (p >= s.size()) return Fail(PARSEERROR_MISSINGQUOTATIONAFTERATTRIBUTEVALUE, nameAt, L"attribute value is never closed");
    ++p;
    // After the closing quote, a blank, ">" or "/" must follow. In a="x"y" the letter y shows that
    // the quote before it stood inside the value, so the error points at that quote. The end of
    // the text passes here and is reported by ReadStartTag.
    if (p < s.size() && !std::iswspace(s[p]) && s[p] != L'>' && s[p] != L'/')
      return Fail(PARSEERROR_QUOTATIONWITHINATTRIBUTEVALUE, p - 1, L"quotation mark inside an attribute value");
    return true;
  }

  // Fills the frame from one start tag, leaving the cursor behind it. `parent` is the enclosing
  // frame, null at top level; it points into the stack and holds for this call, before anything is
  // pushed.
  bool ReadStartTag(Frame& f, bool& selfClosing, Frame* parent) {
    f.start = p;
    ++p;
    f.name = ReadName();
    if (f.name.empty()) {
      // A blank or digit after "<", as in "a < b", is reported as an unescaped character in text;
      // other characters count as a bad tag name.
      if (p < s.size() && (s[p] == L'>' || s[p] == L'/')) return Fail(PARSEERROR_MISSINGTAGNAME, f.start, L"tag without a name");
      if (p < s.size() && !std::iswspace(s[p]) && !std::iswdigit(s[p]))
        return Fail(PARSEERROR_INVALIDTAGNAME, f.start, L"invalid tag name");
      return Fail(PARSEERROR_UNESCAPEDLT, f.start, L"\"<\" in text");
    }
    // The special tags count by position: _ref directly inside a references node, _sense directly
    // inside a _ref. Anywhere else these names are looked up in the DTD like other elements.
    bool inRefs = parent && parent->node && parent->node->IsKindOfClass(NODE_REFERENCES);
    zcElement* elem = nullptr;
    if (inRefs && f.name == kRefTag) f.isRef = true;
    else if (parent && parent->isRef && f.name == kSenseTag) f.isSense = true;
    else {
      // Without a DTD no element can be resolved, so any ordinary tag fails.
      elem = dtd ? dtd->FindElementByName(f.name.c_str()) : nullptr;
      if (!elem) return Fail(PARSEERROR_INVALIDTAGNAME, f.start, L"unknown element <" + f.name + L">");
      f.node.reset(zNewElementNode(elem));
      // Defaults go in before the attributes are read, so that values in the text replace them and
      // not the other way round.
      f.node->CreateDefaults(true);
    }
    std::vector<std::wstring> seen;
    bool hasID = false;
    for (;;) {
      size_t before = p;
      SkipSpace();
      if (p >= s.size()) return Fail(PARSEERROR_UNMATCHEDTAG, f.start, L"tag <" + f.name + L" is never closed");
      if (s[p] == L'>') {
        ++p;
        break;
      }
      if (s.compare(p, 2, L"/>") == 0) {
        p += 2;
        selfClosing = true;
        break;
      }
      // No blank was skipped since the name or the last value, and the tag does not end here, as
      // in <a"x">.
      if (p == before) return Fail(PARSEERROR_MISSINGATTRIBUTENAME, p, L"attributes must be separated by blanks");
      size_t at = p;
      if (s[p] == L'=') return Fail(PARSEERROR_MISSINGATTRIBUTENAME, at, L"\"=\" without an attribute name");
      if (s[p] == L'"' || s[p] == L'\'')
        return Fail(PARSEERROR_MISSINGATTRIBUTENAMEANDEQUALS, at, L"attribute value without name and \"=\"");
      std::wstring an = ReadName();
      if (an.empty()) return Fail(PARSEERROR_INVALIDTAGNAME, at, L"invalid character in tag <" + f.name);
      SkipSpace();
      if (p >= s.size() || s[p] != L'=') return Fail(PARSEERROR_MISSINGEQUALS, at, L"attribute " + an + L" without \"=\"");
      ++p;
      SkipSpace();
      if (p >= s.size() || s[p] == L'>' || s[p] == L'/' || (s[p] != L'"' && s[p] != L'\'' && std::iswspace(s[p])))
        return Fail(PARSEERROR_MISSINGATTRIBUTEVALUE, at, L"attribute " + an + L" without a value");
      std::wstring v;
      if (!ReadValue(v, at)) return false;
      if (std::find(seen.begin(), seen.end(), an) != seen.end())
        return Fail(PARSEERROR_ATTRIBUTEREPEATED, at, L"attribute " + an + L" repeated");
      seen.push_back(an);
      if (!SetAttr(f, an, v, at, hasID)) return false;
    }
    // Elements without an id in the text get a new one when there is a document. Text generated
    // without IDs therefore yields freshly numbered nodes.
    if (f.node && !hasID && doc) {
      moID id = doc->GetIDAssigner()->AssignID();
      if (!id) return Fail(PARSEERROR_INVALIDID, f.start, L"no node ID could be assigned");
      f.node->SetID(id);
    }
    return true;
  }

  // Stores one decoded attribute in the frame or its node. In _ref and _sense the values are
  // numbers from 0 to 4294967295, with "entry" allowed on the first, "id" on the second and "type"
  // on both.
  bool SetAttr(Frame& f, const std::wstring& an, const std::wstring& v, size_t at, bool& hasID) {
    if (f.isRef || f.isSense) {
      int64_t n = 0;
      if (!zParseInt64(v, n) || n < 0 || n > 0xFFFFFFFFLL)
        return Fail(PARSEERROR_INVALIDATTRIBUTEVALUE, at, L"invalid number in " + an);
      if (f.isRef && an == L"entry") f.refEntry = (moID)n;
      else if (an == L"type") f.refType = (moID)n;
      else if (f.isSense && an == L"id") f.senseID = (moID)n;
      else return Fail(PARSEERROR_UNKNOWNATTRIBUTE, at, L"unknown attribute " + an);
      return true;
    }
    zcNode* n = f.node.get();
    // Handled before the attribute lookup, so "id" means the node ID even if the element declares
    // an attribute of that name.
    if (an == L"id") {
      int64_t id = 0;
      if (!zParseInt64(v, id) || id <= 0 || id > 0xFFFFFFFFLL) return Fail(PARSEERROR_INVALIDID, at, L"invalid node ID \"" + v + L"\"");
      moID nid = (moID)id;
      // An ID held by a node outside the part being replaced is not taken over.
      zcNode* holder = doc ? doc->FindNodeByID(nid) : nullptr;
      // Say target 7 has children 8 and 9 and replacement starts at index 1. Then 9 may be kept
      // because its holder goes away, and 7 because ParseXML recognises the node's own form by it,
      // but 8 stays in use and the new node gets another ID.
      bool free = !holder || (target && replacedFrom >= 0 && IsReplaced(holder)) || holder == target;
      // An ID used twice in the same text stays with its first node; the second gets a fresh one.
      // Without a document there is no assigner, so the repetition is an error.
      if (std::find(usedIDs.begin(), usedIDs.end(), nid) != usedIDs.end()) free = false;
      if (!free) {
        nid = doc ? doc->GetIDAssigner()->AssignID() : 0;
        if (!nid) return Fail(PARSEERROR_INVALIDID, at, L"no node ID could be assigned");
      }
      usedIDs.push_back(nid);
      n->SetID(nid);
      hasID = true;
      return true;
    }
    zcAttribute* a = n->GetElement()->FindAttributeByName(an.c_str());
    if (!a) return Fail(PARSEERROR_UNKNOWNATTRIBUTE, at, L"element <" + f.name + L"> has no attribute " + an);
    if (a->GetDefaultType() == ATTRDEF_FIXED) {
      if (v != a->GetDefault()) return Fail(PARSEERROR_INVALIDFIXEDATTRIBUTEVALUE, at, L"fixed attribute " + an + L" must be \"" + std::wstring(a->GetDefault()) + L"\"");
      return true;
    }
    bool ok;
    // List values are passed with \x1F as the separator, so commas within an item's text are not
    // mistaken for item borders.
    if (a->IsMultiList()) ok = n->SetAttributeDeprecatedByString(a, v.c_str(), false, L"\x1F");
    else if (a->GetType() == ATTR_LIST) ok = n->SetAttributeDeprecatedByString(a, v.c_str(), false, L"\x1F");
    else {
      // For other attribute types a separator entity becomes a comma.
      std::wstring plain = v;
      std::replace(plain.begin(), plain.end(), L'\x1F', L',');
      ok = n->SetAttributeDeprecatedByString(a, plain.c_str(), false, L",");
    }
    if (!ok) return Fail(PARSEERROR_INVALIDATTRIBUTEVALUE, at, L"invalid value \"" + v + L"\" for " + an);
    return true;
  }

  // True when `holder` is one of the children from `replacedFrom` on, or lies at any depth below
  // one. The caller checks that there is a target and a start index.
  bool IsReplaced(zcNode* holder) const {
    for (int i = replacedFrom; i < target->GetNumChildren(); ++i) {
      zcNode* c = target->GetChild(i);
      if (holder == c || holder->IsDescendantOf(c)) return true;
    }
    return false;
  }

  // Puts a closed frame where it belongs: senses into their _ref, references into the
  // references node, element nodes (with their children) into the parent's list.
  bool Place(Frame& f, std::vector<Frame>& stack, std::vector<zcNode*>& out) {
    if (f.isSense) {
      if (!f.senseID) return Fail(PARSEERROR_INVALIDATTRIBUTEVALUE, f.start, L"sense reference without an ID");
      // The top of the stack is the enclosing _ref, since ReadStartTag marks a sense only under
      // such a frame.
      stack.back().senses.emplace_back(f.senseID, f.refType);
      return true;
    }
    if (f.isRef) {
      if (!f.refEntry) return Fail(PARSEERROR_INVALIDATTRIBUTEVALUE, f.start, L"reference without an entry ID");
      // The cast holds because a frame becomes a _ref only when its parent's node is a references
      // node. The entry is added before its senses, which name it. Text between the _sense tags
      // stays in the frame and is deleted with it.
      zcReferences* r = static_cast<zcReferences*>(stack.back().node.get());
      r->AddRefEntry(f.refEntry, f.refType);
      for (auto& sn : f.senses) r->AddRefSense(f.refEntry, sn.first, sn.second);
      return true;
    }
    // Ownership passes from the frame to the node tree here. The list must be cleared after the
    // children are attached, or the frame's destructor would delete them again.
    zcNode* n = f.node.release();
    for (zcNode* c : f.children) n->AddChildLast(c);
    f.children.clear();
    (stack.empty() ? out : stack.back().children).push_back(n);
    return true;
  }

  const std::wstring& s;
  size_t p = 0;
  zcDocument* doc;
  zcDTD* dtd;
  zcNode* target;
  // IDs given out for id attributes in this text, including replacements. The new nodes are not in
  // the document yet, so FindNodeByID could not reveal a repetition.
  std::vector<moID> usedIDs;
};

}  // namespace

// The error belongs to the calling thread, and the returned reference shows the state of its
// latest parse: ParseInto clears it at the start, so read or copy it before parsing again.
const zsParseError& zGetLastParseError() { return t_LastError; }

std::wstring zGetErrorText(unsigned type) {
  // The position in this table is the error number, so entries must keep the order of the
  // PARSEERROR_ constants. Numbers beyond the end get the first text.
  static const wchar_t* const texts[] = {L"unknown error",
                                         L"invalid tag name",
                                         L"missing attribute name and \"=\"",
                                         L"missing attribute name",
                                         L"missing \"=\"",
                                         L"missing attribute value",
                                         L"missing quotation mark before the attribute value",
                                         L"missing quotation mark after the attribute value",
                                         L"quotation mark within the attribute value",
                                         L"attribute repeated",
                                         L"invalid ID",
                                         L"invalid reference",
                                         L"unknown attribute",
                                         L"invalid attribute value",
                                         L"invalid end tag",
                                         L"unescaped \"<\"",
                                         L"unescaped \">\"",
                                         L"unescaped \"/>\"",
                                         L"missing tag name",
                                         L"end tag without start tag",
                                         L"start tag without end tag",
                                         L"invalid value of a fixed attribute",
                                         L"unescaped \"</\""};
  return type < sizeof(texts) / sizeof(texts[0]) ? texts[type] : texts[0];
}

// ---------------------------------------------------------------- node methods

std::wstring zcNode::GenerateXML(bool bChildren, bool bIDs, bool bAttributes) {
  std::wstring out;
  Write(out, this, bChildren, bIDs, bAttributes);
  return out;
}

// Gives the content without the node's own tag. References come before the children, in the same
// order as in Write.
std::wstring zcNode::GenerateXMLChildren(bool bIDs, bool bAttributes) {
  std::wstring out;
  if (GetClassType() == NODE_REFERENCES) WriteRefs(out, static_cast<zcReferences*>(this));
  WriteChildren(out, this, bIDs, bAttributes);
  return out;
}

std::wstring zcText::GenerateXML(bool, bool, bool) {
  std::wstring out;
  Escape(out, GetText(), false);
  return out;
}

// A CDATA section cannot contain its own end mark, so the text is split inside it: "a]]>b" becomes
// <![CDATA[a]]]]><![CDATA[>b]]>.
std::wstring zcCDATA::GenerateXML(bool, bool, bool) {
  std::wstring t = GetText(), out = L"<![CDATA[";
  size_t pos = 0, hit;
  while ((hit = t.find(L"]]>", pos)) != std::wstring::npos) {
    out += t.substr(pos, hit + 2 - pos) + L"]]><![CDATA[";
    // Resumes at the ">" of the mark found, which opens the next section.
    pos = hit + 2;
  }
  return out + t.substr(pos) + L"]]>";
}

std::wstring zcErrorNode::GenerateXML(bool, bool, bool) {
  std::wstring label = GetLabel();
  // XML forbids a double hyphen inside a comment. The search restarts after each replacement
  // because runs overlap: "---" becomes "- --" and then "- - -".
  for (size_t i; (i = label.find(L"--")) != std::wstring::npos;) label.replace(i, 2, L"- -");
  return L"<!--" + label + L"-->";
}

namespace {
// Parses `xml` as content for `parent` (replacing its children from firstChild) into nodes;
// null vector on failure.
bool ParseInto(zcNode* parent, const std::wstring& xml, zcDocument* doc, int firstChild, std::vector<zcNode*>& nodes) {
  // Without a document, the DTD comes from the parent's element; if that is missing too, only
  // text, predefined entities and character references can be read.
  zcDTD* dtd = doc ? doc->GetDTD() : (parent->GetElement() ? parent->GetElement()->GetDTD() : nullptr);
  Reader r(xml, doc, dtd, parent);
  r.replacedFrom = firstChild;
  t_LastError = zsParseError{};
  if (!r.ParseContent(nodes)) {
    // These are finished top-level nodes not yet attached to anything, so they are deleted here.
    for (zcNode* n : nodes) delete n;
    nodes.clear();
    return false;
  }
  return true;
}
}  // namespace

// Replaces the children from `firstChild` on with the nodes read from `xml`. All parsing happens
// before the first change, so failure returns false with the tree as it was. Empty text is valid
// and just removes those children. `created` receives pointers to nodes that the tree owns.
bool zcNode::ParseXML(const std::wstring& xml, zcDocument* doc, int firstChild, std::vector<zcNode*>* created) {
  if (!doc) doc = FindDocument();
  // Out-of-range positions are clamped. A value at or beyond the number of children removes
  // nothing and appends.
  if (firstChild < 0) firstChild = 0;
  if (firstChild > GetNumChildren()) firstChild = GetNumChildren();
  std::vector<zcNode*> nodes;
  if (!ParseInto(this, xml, doc, firstChild, nodes)) {
    const zsParseError& e = zGetLastParseError();
    moLog(L"ParseXML: the text was not taken (%ls, line %d, column %d); the node is unchanged", zGetErrorText(e.nType).c_str(),
          e.nLine, e.nColumn);
    return false;
  }
  // The node's own form (its tag with its ID): take its attributes and content.
  if (nodes.size() == 1 && GetElement() && nodes[0]->GetElement() == GetElement() && m_nID && nodes[0]->GetID() == m_nID &&
      firstChild == 0) {
    zcNode* own = nodes[0];
    for (unsigned i = 0; i < m_nNumValues && i < own->m_nNumValues; ++i) Values()[i].CopyFrom(own->Values()[i]);
    if (GetClassType() == NODE_REFERENCES && own->GetClassType() == NODE_REFERENCES) {
      zcCloneContext ctx;
      static_cast<zcReferences*>(this)->Clone(own, ctx);
    }
    nodes.clear();
    // Iterates over a copy because RemoveChild changes the list being walked. The detached
    // children then take the place of the wrapper node in `nodes`.
    for (zcNode* c : std::vector<zcNode*>(own->m_apChildren.begin(), own->m_apChildren.end())) {
      own->RemoveChild(c);
      nodes.push_back(c);
    }
    // The temporary node carries the same ID as this one; it gives the ID up before it is
    // destroyed.
    own->m_nID = 0;
    delete own;
  }
  // Commit: the old children go, the new ones come.
  while (GetNumChildren() > firstChild) {
    // Old nodes go before the new ones are added, since new nodes may carry IDs of the ones they
    // replace. Each is detached before it is deleted.
    zcNode* old = m_apChildren.back();
    RemoveChildByIndex((unsigned)m_apChildren.size() - 1);
    delete old;
  }
  for (zcNode* n : nodes) {
    AddChildLast(n);
    if (created) created->push_back(n);
  }
  return true;
}

// Replaces this text node, in its parent, with the nodes read from `xml`. On failure it returns
// false and stays where it is; on success with a parent it is detached but not deleted.
bool zcText::ParseXML(const std::wstring& xml, zcDocument* doc, int, std::vector<zcNode*>* created) {
  zcNode* parent = GetParent();
  if (!doc) doc = FindDocument();
  std::vector<zcNode*> nodes;
  zcNode* host = parent ? parent : this;
  // Passing the child count as the start means that no sibling counts as replaced, so IDs still
  // used in the tree are not taken over.
  if (!ParseInto(host, xml, doc, host->GetNumChildren(), nodes)) {
    const zsParseError& e = zGetLastParseError();
    moLog(L"ParseXML: the text was not taken (%ls, line %d, column %d); the node is unchanged", zGetErrorText(e.nType).c_str(),
          e.nLine, e.nColumn);
    return false;
  }
  if (!parent) {
    // A free text node takes the text of a plain result and leaves markup to the caller.
    if (nodes.size() == 1 && nodes[0]->GetClassType() == GetClassType()) SetText(static_cast<zcText*>(nodes[0])->GetText());
    for (zcNode* n : nodes) {
      // Nodes go to the caller if it passed a list, and are deleted otherwise. A single plain text
      // node is deleted in either case, as its text has just been copied.
      if (created && !(nodes.size() == 1 && n->GetClassType() == GetClassType())) created->push_back(n);
      else delete n;
    }
    return true;
  }
  // The index has to be read while the node is still a child. The new nodes then go in from that
  // place on, in their order in the text; empty input leaves nothing there.
  int at = parent->FindIndex(this);
  parent->RemoveChild(this);  // the caller owns the replaced text node
  for (zcNode* n : nodes) {
    parent->InsertChild(at++, n);
    if (created) created->push_back(n);
  }
  return true;
}

// The accounts block (the user manager's own binary block, hex-encoded) and the sort methods
// (GUID, name and configuration bytes).
#include "quendle/model/user.h"
#include "quendle/sort/sortmethod.h"
#include "quendle/text/guid.h"
#include "quendle/text/hex.h"
#include "quendle/text/stream.h"
#include "quendle/xml/nativereader_internal.h"

namespace zdxml {

// Decodes two kinds of hex-encoded block into the document: account data, which passes through a
// memory stream to the document's user manager, and sort methods, which are each built from a
// GUID, a name and configuration bytes and then added. A block that cannot be decoded is reported
// and left out.
void zcNativeXMLReader::BlockElement(const std::wstring& name, AttrSpan a) {
  auto get = [&](const wchar_t* k, std::wstring& v) { return FindAttr(a, k, v); };
  if (name == L"users") {
    std::wstring hex;
    std::vector<uint8_t> bytes;
    if (!get(L"data", hex) || !zHexToBin(hex, bytes, 64u << 20)) return Err(L"users block unreadable: not added");
    std::string data(bytes.begin(), bytes.end());
    zcMemoryInStream in(std::move(data));
    if (!m_pDoc->GetUserManager() || !m_pDoc->GetUserManager()->ReadBlock_Users(in, (unsigned)bytes.size()))
      Err(L"users block unreadable: not added");
  } else if (name == L"sortmethod") {
    std::wstring g, n, cfg;
    get(L"guid", g);
    get(L"name", n);
    get(L"cfg", cfg);
    zGUID guid;
    std::vector<uint8_t> bytes;
    if (!zStringToGUID(guid, g) || !zHexToBin(cfg, bytes, 64u << 20)) return Err(L"sortmethod unreadable: not added");
    auto* m = new zcSortMethod;
    m->Init(guid);
    m->SetName(n.c_str());
    // Without configuration bytes the method stays as Init set it up.
    if (!bytes.empty()) m->InitUsingCfgData(bytes.data(), (unsigned)bytes.size());
    m_pDoc->AddSortMethod(m);
  }
}

}  // namespace zdxml

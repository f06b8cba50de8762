#include "editor/publishing/onlinegenerator.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "quendle/io/exportoptions.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/text/mime.h"
#include "quendle/text/stream.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"

namespace {

#ifdef ZD_PYTHON3
const char* const kPython3 = ZD_PYTHON3;
#else
const char* const kPython3 = "python3";
#endif

namespace fs = std::filesystem;

// Fragments and what the parser check expects of each, in a folder of their own.
struct zsFragmentFolder {
  fs::path dir = fs::temp_directory_path() / ("zd-online-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
  int n = 0;
  zsFragmentFolder() {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~zsFragmentFolder() { fs::remove_all(dir); }
  void Add(const std::string& html, const char* kind, const std::wstring& expected, const std::string& extra = "") {
    ++n;
    std::ofstream(dir / ("frag_" + std::to_string(n) + ".html"), std::ios::binary) << html;
    std::ofstream(dir / ("meta_" + std::to_string(n) + ".txt"), std::ios::binary)
        << kind << "\n" << zToUTF8(expected) << "\n" << extra;
  }
  int Check() const {
    const std::string cmd = std::string(kPython3) + " " + std::string(ZD_SOURCE_DIR) + "/tests/editor/publishing/check_fragments.py " +
                            dir.string();
    return std::system(cmd.c_str());
  }
};

// What one generator call writes.
template <typename F>
std::string Written(COnlineGenerator& gen, F call) {
  zcMemoryOutStream out;
  gen.SetStream(&out);
  call();
  gen.SetStream(nullptr);
  return out.GetString();
}

const std::wstring kNames[] = {L"plain.mp3",        L"say \"hi\".mp3",     L"it's.mp3",
                               L"a<b&c>d.mp3",      L"two  blanks .mp3",   L"\u03BB\u03CC\u03B3\u03BF\u03C2.mp3",
                               L"\u6F22\u5B57.mp3", L"x'\"><script>alert(1)</script>.mp3",
                               L"sub/100% sure.mp3"};

TEST(OnlineGenerator, MediaNamesStayInsideTheirAttributesAndReadBackUnchanged) {
  zsFragmentFolder f;
  for (const std::wstring& name : kNames) {
    for (int combo = 0; combo < 4; ++combo) {
      SOnlineExportOptions o;
      o.AudioTagControls = combo & 1;
      o.AudioTagNoDownload = combo & 2;
      COnlineGenerator gen(o);
      f.Add(Written(gen, [&] { gen.WriteSoundFile(name, L""); }), "audio", name,
            std::string(o.AudioTagControls ? "1" : "0") + "," + (o.AudioTagNoDownload ? "1" : "0"));
    }
    SOnlineExportOptions o;
    o.AudioTag = false;
    {
      COnlineGenerator gen(o);
      f.Add(Written(gen, [&] { gen.WriteSoundFile(name, L""); }), "snd", name);
    }
    o.OverridePathSounds = L"/data/sounds/";
    o.OverridePathImages = L"https://www.example.com/img";
    COnlineGenerator gen(o);
    f.Add(Written(gen, [&] { gen.WriteSoundFile(name, L""); }), "snd", L"/data/sounds/" + name);
    f.Add(Written(gen, [&] { gen.WriteImageFile(name); }), "img", L"https://www.example.com/img/" + name);
    f.Add(Written(gen, [&] { gen.WriteVideoFile(name); }), "video", name, zToUTF8(zGetMIMEType(name)));
  }
  EXPECT_EQ(f.Check(), 0);
}

TEST(OnlineGenerator, AudioMarkupForTheSwitchCombinations) {
  const struct { bool tag, controls, nodownload; const char* html; } cases[] = {
      {true, false, false, "<audio><source src=\"s.mp3\" type=\"audio/mpeg\"></audio>"},
      {true, true, false, "<audio controls><source src=\"s.mp3\" type=\"audio/mpeg\"></audio>"},
      {true, false, true, "<audio controlsList=\"nodownload\"><source src=\"s.mp3\" type=\"audio/mpeg\"></audio>"},
      {true, true, true,
       "<audio controls controlsList=\"nodownload\"><source src=\"s.mp3\" type=\"audio/mpeg\"></audio>"},
      {false, true, true,
       "<img onclick=\"zPlaySound(this,&#39;zSndElem&#39;,&#39;sound.php?file=s.mp3&#39;);\" class=\"snd_normal\" "
       "border=0 src=\"/shared/speaker.gif\" width=16 height=14>"},
  };
  for (const auto& c : cases) {
    SOnlineExportOptions o;
    o.AudioTag = c.tag;
    o.AudioTagControls = c.controls;
    o.AudioTagNoDownload = c.nodownload;
    COnlineGenerator gen(o);
    EXPECT_EQ(Written(gen, [&] { gen.WriteSoundFile(L"s.mp3", L"label"); }), c.html);
  }
}

TEST(OnlineGenerator, ImagesBelowTheOverrideElseTheSoundPathVideosNeverMoved) {
  auto doc = std::make_unique<zcDocument>();
  doc->CreateDoc(L"Zedra");
  doc->CreateDefaultZedraDTD();
  auto* dict = static_cast<zcDictionary*>(doc->AllocateElementByID(ELEMID_DICTIONARY));
  doc->SetDictionary(dict);
  dict->Create(L"T", L"English", 0, L"French", 0, L"", L"tests");
  SOnlineExportOptions o;
  o.OverridePathSounds = L"/snd";
  {
    COnlineGenerator gen(o);
    gen.SetDoc(doc.get());
    EXPECT_EQ(Written(gen, [&] { gen.WriteImageFile(L"p.png"); }), "<img class=\"zedra\" src=\"p.png\" border=\"0\">");
    dict->SetAttributeSByID(ATTRID_DICT_SOUNDPATH, L"media");
    EXPECT_EQ(Written(gen, [&] { gen.WriteImageFile(L"p.png"); }),
              "<img class=\"zedra\" src=\"media/p.png\" border=\"0\">");
  }
  o.OverridePathImages = L"/img/";
  COnlineGenerator gen(o);
  gen.SetDoc(doc.get());
  EXPECT_EQ(Written(gen, [&] { gen.WriteImageFile(L"p.png"); }), "<img class=\"zedra\" src=\"/img/p.png\" border=\"0\">");
  const struct { const wchar_t* name; const char* type; } videos[] = {
      {L"v.mp4", "video/mp4"}, {L"v.webm", "video/webm"}, {L"v.ogv", "video/ogg"}};
  for (const auto& v : videos) {
    EXPECT_EQ(zToUTF8(zGetMIMEType(v.name)), v.type);
    EXPECT_EQ(Written(gen, [&] { gen.WriteVideoFile(v.name); }),
              "<video controls><source src=\"" + zToUTF8(v.name) + "\" type=\"" + v.type + "\"></video>");
  }
}

// The sample dictionary, where "apple" refers to "bread".
struct OnlineArticle : ::testing::Test {
  std::unique_ptr<zcDocument> doc{new zcDocument};
  zcEntry* apple = nullptr;
  zcEntry* bread = nullptr;
  void SetUp() override {
    doc->CreateDoc(L"Zedra");
    std::vector<std::wstring> errors;
    zsNativeXMLReadRequest r;
    r.pDoc = doc.get();
    r.pErrors = &errors;
    ASSERT_EQ(zReadNativeXMLFile(r, zFromUTF8(std::string(ZD_SOURCE_DIR) + "/data/samples/sample.xml")), 0);
    zcDictionary* dict = doc->GetDictionary();
    for (int s = 0; s < dict->GetNumLanguages(); ++s) {
      if (auto v = dict->GetLanguage(s)->FindEntries(L"apple"); !v.empty() && !apple) apple = v.front();
      if (auto v = dict->GetLanguage(s)->FindEntries(L"bread"); !v.empty() && !bread) bread = v.front();
    }
    ASSERT_TRUE(apple && bread);
  }
  std::string Article(zcOnlineEntryIDMap* map) {
    SOnlineExportOptions o;
    COnlineGenerator gen(o);
    gen.ApplyExportSwitches();
    gen.SetEntryIDMap(map);
    zcMemoryOutStream out;
    COnlineExport exporter;
    EXPECT_TRUE(exporter.Init(out, SExportOptions{}, &gen));
    exporter.SetLanguage(zGetNodeSection(apple));
    exporter.WriteArticle(apple);
    exporter.Done();
    return out.GetString();
  }
};

TEST_F(OnlineArticle, ACrossReferenceLinksToThePublishedID) {
  zcOnlineEntryIDMap map{{(unsigned)apple->GetID(), 10000041}, {(unsigned)bread->GetID(), 10000042}};
  const std::string html = Article(&map);
  EXPECT_NE(html.find("<a href=\"index.php?qi=10000042\">"), std::string::npos) << html;
  EXPECT_EQ(html.find("<html"), std::string::npos) << "a fragment, no page";
  EXPECT_EQ(map.size(), 2u);
  zsFragmentFolder f;
  f.Add(html, "html", L"");
  EXPECT_EQ(f.Check(), 0);
}

TEST_F(OnlineArticle, AnUnpublishedTargetIsPlainTextAndTheMapIsNotGrown) {
  zcOnlineEntryIDMap map{{(unsigned)apple->GetID(), 0}};
  const std::string html = Article(&map);
  EXPECT_EQ(html.find("index.php"), std::string::npos) << html;
  EXPECT_NE(html.find("bread"), std::string::npos) << html;
  EXPECT_EQ(map.size(), 1u);
  EXPECT_EQ(map.count((unsigned)bread->GetID()), 0u);
  zsFragmentFolder f;
  f.Add(html, "html", L"");
  EXPECT_EQ(f.Check(), 0);
}

TEST_F(OnlineArticle, WithoutAMapTheLinkCarriesTheNodeID) {
  const std::string html = Article(nullptr);
  EXPECT_NE(html.find("<a href=\"index.php?qi=" + std::to_string(bread->GetID()) + "\">"), std::string::npos) << html;
}

}  // namespace

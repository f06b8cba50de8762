// The native XML writer streaming into files: the file holds what the writer gives as text, and a
// write that fails part-way (the disk fills up) says which file failed, leaves no partial file
// and keeps the file that was there before.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Shared/testdata/fixture.h"
#include "quendle/io/exportoptions.h"
#include "quendle/io/ioregistry.h"
#include "quendle/model/document.h"
#include "quendle/text/path.h"
#include "quendle/text/stream.h"
#include "quendle/text/utf.h"
#include "quendle/xml/nativexml.h"
#include "tests/quendle/text/file_size_limit.h"
#include "tests/quendle/text/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::unique_ptr<zcDocument> Dictionary(int entries) {
  auto doc = std::make_unique<zcDocument>();
  zBuildFixtureDictionary(*doc, entries, 3, zeFixtureShape::Rich);
  return doc;
}

std::string Read(const std::wstring& path) {
  std::string bytes;
  zReadFileBytes(path, bytes);
  return bytes;
}

std::vector<std::string> Names(const std::wstring& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(zToUTF8(folder))) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(NativeXMLFile, HoldsWhatTheWriterGivesAsText) {
  auto doc = Dictionary(2000);
  std::string text;
  ASSERT_TRUE(zWriteNativeXML(doc.get(), text));
  ASSERT_GT(text.size(), 4u * 256 * 1024) << "the file takes several blocks";
  TempDir dir;
  const std::wstring path = dir.File(L"dictionary.xml");
  std::wstring error;
  ASSERT_TRUE(zWriteNativeXMLFile(doc.get(), path, {}, &error)) << zToUTF8(error);
  EXPECT_TRUE(Read(path) == text);
  zcMemoryOutStream stream;
  ASSERT_TRUE(zWriteNativeXML(doc.get(), stream));
  EXPECT_TRUE(stream.GetString() == text);
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"dictionary.xml"});
}

// A full disk part-way through: as a new file (nothing left behind) and over an earlier file
// (which stays as it was), through the writer and through the exporter, whose error list names
// the file.
TEST(NativeXMLFile, AFullDiskPartWayLeavesNoPartialFileAndKeepsThePreviousOne) {
  auto doc = Dictionary(2000);
  TempDir dir;
  const std::wstring fresh = dir.File(L"fresh.xml"), earlier = dir.File(L"earlier.xml");
  const std::string previous = "<?xml version=\"1.0\"?><previous/>\n";
  ASSERT_TRUE(zWriteFileAtomic(earlier, previous));
  {
    FileSizeLimit full(600 * 1024);
    ASSERT_TRUE(full.IsSet());
    std::wstring error;
    EXPECT_FALSE(zWriteNativeXMLFile(doc.get(), fresh, {}, &error));
    EXPECT_NE(error.find(fresh), std::wstring::npos) << zToUTF8(error);
    error.clear();
    EXPECT_FALSE(zWriteNativeXMLFile(doc.get(), earlier, {}, &error));
    EXPECT_NE(error.find(earlier), std::wstring::npos) << zToUTF8(error);

    std::vector<std::wstring> told;
    zsExportRequest request{earlier, nullptr, &told};
    EXPECT_EQ(Export_XML(doc.get(), SExportOptions{}, &request), -1);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find(earlier), std::wstring::npos) << zToUTF8(told[0]);
  }
  EXPECT_EQ(Read(earlier), previous);
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"earlier.xml"});
}

// A stream that refuses bytes after a while: the writer stops and says so.
class FailingStream : public zcOutStream {
public:
  explicit FailingStream(size_t room) : m_nRoom(room) {}
  int64_t TellO() const override { return (int64_t)m_sTaken.size(); }
  std::string m_sTaken;

protected:
  size_t DoWrite(const void* data, size_t size) override {
    size_t n = std::min(size, m_nRoom - m_sTaken.size());
    m_sTaken.append(static_cast<const char*>(data), n);
    return n;
  }

private:
  size_t m_nRoom;
};

TEST(NativeXMLFile, AStreamThatFailsStopsTheWriter) {
  auto doc = Dictionary(2000);
  std::string text;
  ASSERT_TRUE(zWriteNativeXML(doc.get(), text));
  FailingStream stream(600 * 1024);
  EXPECT_FALSE(zWriteNativeXML(doc.get(), stream));
  EXPECT_TRUE(stream.Fail());
  EXPECT_TRUE(text.compare(0, stream.m_sTaken.size(), stream.m_sTaken) == 0) << "what went out is the start of the text";
}

}  // namespace

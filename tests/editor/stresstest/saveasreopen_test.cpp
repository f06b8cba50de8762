// The stress tester's Save As check without the frame: the sample written as a native file and
// as native XML reads back as memory holds it, and a change made after writing is reported with
// its node path and both values.
#include "editor/stresstest/saveasreopen.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "editor/shell/docstorage.h"
#include "quendle/model/dictionary.h"
#include "quendle/model/document.h"
#include "quendle/storage/zedrafile.h"
#include "quendle/text/utf.h"

namespace fs = std::filesystem;

namespace
{

// Works on a copy of the sample in a folder of its own, so the tests never write beside the
// original. The document is declared before the file object and so is destroyed after it.
struct OpenedSample
{
    zcDocument doc;
    zcZedraFile io;
    std::string folder;
    OpenedSample()
    {
        // The process ID keeps test processes that run at the same time out of each other's
        // folder; a copy left from an earlier run is overwritten.
        folder = testing::TempDir() + "zd_saveasreopen_" + std::to_string(getpid());
        fs::create_directories(folder);
        fs::copy_file(fs::path(ZD_SOURCE_DIR) / "data/samples/sample.zddict", folder + "/sample.zddict",
                      fs::copy_options::overwrite_existing);
        // The file object needs its document before it can load into it, and the write lock is
        // held over the load until the constructor ends.
        io.AttachDoc(&doc);
        zcDocumentWriteLock lock(&doc);
        // EXPECT and not ASSERT: the fatal form returns from the function, which a constructor
        // does not allow.
        EXPECT_GT(zOpenAndLoad(&io, zFromUTF8(folder + "/sample.zddict"), {}), 0);
    }
    ~OpenedSample()
    {
        // The file is closed and let go of the document before its folder is removed.
        io.Close();
        io.DetachDoc();
        // With an error code given, a folder that cannot be removed does not throw out of the
        // destructor.
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    // Writes the document in the format as the tester does (the frame's Save As runs the native
    // file's driver the same way); the path written.
    std::wstring Write(zeReopenFormat format)
    {
        const std::wstring path = zFromUTF8(folder + "/copy") + zReopenFormatExtension(format);
        if (format == zeReopenFormat::NativeXML) {
            std::string error;
            EXPECT_TRUE(zExportNativeXMLCopy(&doc, path, error)) << error;
        } else {
            // A second file object takes the copy, so the one the sample was loaded through stays
            // with its own file.
            zcZedraFile target;
            zeSaveLock lock = zSAVELOCK_NONE;
            EXPECT_EQ(zRunDriverSaveAs(&doc, &target, path, 1000, lock), 0);
            target.Close();
        }
        return path;
    }
};

// The format is the parameter, so each TEST_P below runs once for the native file and once for
// native XML.
class SaveAsReopen : public testing::TestWithParam<zeReopenFormat>
{
};

TEST_P(SaveAsReopen, TheWrittenFileReadsBackAsMemoryHoldsIt)
{
    OpenedSample sample;
    ASSERT_TRUE(sample.doc.GetDictionary());
    const std::wstring path = sample.Write(GetParam());
    const std::vector<std::string> failures = zReopenAndCompare(&sample.doc, GetParam(), path);
    std::string all;
    // All differences go into the one message.
    for (const std::string& f : failures)
        all += f + "\n";
    EXPECT_TRUE(failures.empty()) << all;
}

TEST_P(SaveAsReopen, AChangeAfterWritingIsNamedByItsPlaceAndBothValues)
{
    OpenedSample sample;
    const std::wstring path = sample.Write(GetParam());
    zcEntry* entry = sample.doc.GetDictionary()->GetLanguage(0)->GetEntry(2);
    const std::string before = zToUTF8(entry->GetLemmaSign());
    // Set after writing, so memory has the new text while the file still has none. The line break
    // is expected as a backslash and an "n", which keeps the report on one line.
    entry->SetAttributeSByID(ATTRID_ENTRY_PRONUNCIATION, L"two\nlines");
    const std::vector<std::string> failures = zReopenAndCompare(&sample.doc, GetParam(), path);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("/Lemma[2] \"" + before + "\"/@Pronunciation: memory \"two\\nlines\" / reopened \"\""),
              std::string::npos)
        << failures[0];
}

TEST(SaveAsReopenFailures, AFileThatCannotBeReadIsAFailure)
{
    OpenedSample sample;
    // Nothing was written at this path, so reading must fail and be reported, not pass as "no
    // differences".
    const std::vector<std::string> failures =
        zReopenAndCompare(&sample.doc, zeReopenFormat::NativeXML, zFromUTF8(sample.folder + "/missing.xml"));
    ASSERT_FALSE(failures.empty());
    EXPECT_NE(failures[0].find("could not be read again"), std::string::npos) << failures[0];
}

INSTANTIATE_TEST_SUITE_P(Formats, SaveAsReopen,
                         testing::Values(zeReopenFormat::NativeFile, zeReopenFormat::NativeXML),
                         [](const testing::TestParamInfo<zeReopenFormat>& info) {
                             // Test names may hold only letters, digits and underscores.
                             return info.param == zeReopenFormat::NativeFile ? "native_file" : "native_xml";
                         });

}  // namespace

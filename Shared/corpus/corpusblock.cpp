// The corpus block: "---BEGINBLOCKS---", the sections "Files" and "Sort Orders", the unknown
// sections kept from reading, "---ENDBLOCKS---"; every field a string or a 32-bit integer of the
// core's stream primitives. Reading trusts no count and stops at the end of the data.
#include "Shared/corpus/corpus.h"

#include <algorithm>


#include "quendle/base/log.h"
#include "quendle/text/serialise.h"
#include "quendle/text/stream.h"
#include "quendle/text/utf.h"

namespace {

const wchar_t* const kBegin = L"---BEGINBLOCKS---";
const wchar_t* const kEnd = L"---ENDBLOCKS---";
const wchar_t* const kEndSection = L"--ENDSECTION--";
const wchar_t* const kFiles = L"Files";
const wchar_t* const kSortOrders = L"Sort Orders";

} // namespace

/// Reads one corpus block into a corpus; the first fault ends the reading with one log line.
class zcCorpusBlockReader
{
public:
    zcCorpusBlockReader(CCorpus& corpus, zcInStream& in) : m_Corpus(corpus), m_In(in) {}

    bool Read()
    {
        const bool ok = ReadAll();
        m_Corpus.EnsureDefaultSortOrder();
        return ok;
    }

private:
    bool ReadAll()
    {
        if (!ReadString(m_sToken) || m_sToken != kBegin)
            return Fault("it does not start with its begin marker");
        for (;;) {
            std::wstring section;
            if (!ReadString(section))
                return Fault("it ends before its end marker");
            if (section == kEnd)
                break;
            if (!ReadSection(section))
                return false;
        }
        return true;
    }
    bool ReadString(std::wstring& s)
    {
        return !m_In.Fail() && Str_ReadString(m_In, s) && !m_In.Fail();
    }

    // A count of entries each at least minBytes long; refused when negative or beyond the data.
    bool ReadCount(int32_t& count, int64_t minBytes)
    {
        count = Str_ReadInt32(m_In);
        if (m_In.Fail())
            return Fault("it ends inside a count");
        const int64_t left = m_In.Remaining();
        if (count < 0 || (left >= 0 && int64_t(count) > left / minBytes))
            return Fault("it holds a count of " + std::to_string(count) + " entries that do not fit its data");
        return true;
    }

    // Strings up to and excluding the next end-of-section marker.
    bool ReadUpToEndSection(std::vector<std::wstring>& out)
    {
        for (std::wstring s;;) {
            if (!ReadString(s))
                return Fault("it ends inside a section");
            if (s == kEndSection)
                return true;
            out.push_back(s);
        }
    }

    bool ReadSection(const std::wstring& section)
    {
        int32_t count = 0;
        if (section == kFiles) {
            // Each entry holds at least four strings.
            if (!ReadCount(count, 16))
                return false;
            for (int32_t i = 0; i < count; ++i) {
                std::wstring path, name, password, fourth;
                if (!ReadString(path) || !ReadString(name) || !ReadString(password) || !ReadString(fourth))
                    return Fault("it ends inside a text entry");
                // The password field is ignored: passwords are never kept in a document.
                if (fourth == kEndSection) {
                    m_Corpus.AddText(path, name, L"", false);
                    continue;
                }
                CText* text = m_Corpus.AddText(path, name, L"", fourth == L"1");
                std::vector<std::wstring> future;
                const bool ok = ReadUpToEndSection(future);
                if (text)
                    text->m_asFuture = std::move(future);
                if (!ok)
                    return false;
            }
        } else if (section == kSortOrders) {
            m_Corpus.m_aSortOrder.clear();
            m_Corpus.m_asSortOrderFuture.clear();
            if (!ReadCount(count, 8))
                return false;
            for (int32_t i = 0; i < count; ++i) {
                const int32_t key = Str_ReadInt32(m_In);
                if (m_In.Fail())
                    return Fault("it ends inside the sort order");
                auto& order = m_Corpus.m_aSortOrder;
                if (std::find(order.begin(), order.end(), key) == order.end())
                    order.push_back(key);
                if (!ReadUpToEndSection(m_Corpus.m_asSortOrderFuture))
                    return false;
            }
        } else {
            if (!ReadCount(count, 4))
                return false;
            for (int32_t i = 0; i < count; ++i) {
                CCorpus::zsUnknownSection entry;
                entry.sName = section;
                const bool ok = ReadUpToEndSection(entry.asStrings);
                m_Corpus.m_aUnknownSections.push_back(std::move(entry));
                if (!ok)
                    return false;
            }
        }
        return true;
    }

    bool Fault(const std::string& why)
    {
        moLogError("Corpus block of \"%s\": %s; the rest of it is ignored", zToUTF8(m_Corpus.GetName()).c_str(), why.c_str());
        return false;
    }

    CCorpus& m_Corpus;
    zcInStream& m_In;
    std::wstring m_sToken;
};

bool CCorpus::ReadBlocks(zcInStream& in)
{
    zcCorpusLocker lock(*this);
    return zcCorpusBlockReader(*this, in).Read();
}

std::string CCorpus::BuildBlocks() const
{
    zcCorpusLocker lock(*this);
    zcMemoryOutStream out;
    Str_WriteString(out, kBegin);
    Str_WriteString(out, kFiles);
    Str_WriteInt32(out, static_cast<int32_t>(m_apTexts.size()));
    for (const auto& text : m_apTexts) {
        Str_WriteString(out, text->GetFilename());
        Str_WriteString(out, text->GetName());
        Str_WriteString(out, L"");  // passwords never go into a document
        Str_WriteString(out, text->IsRTL() ? L"1" : L"0");
        for (const std::wstring& s : text->m_asFuture)
            Str_WriteString(out, s);
        Str_WriteString(out, kEndSection);
    }
    Str_WriteString(out, kSortOrders);
    Str_WriteInt32(out, static_cast<int32_t>(m_aSortOrder.size()));
    for (size_t i = 0; i < m_aSortOrder.size(); ++i) {
        Str_WriteInt32(out, m_aSortOrder[i]);
        // The strings read after sort keys go back once, after the last key.
        if (i + 1 == m_aSortOrder.size())
            for (const std::wstring& s : m_asSortOrderFuture)
                Str_WriteString(out, s);
        Str_WriteString(out, kEndSection);
    }
    for (size_t i = 0; i < m_aUnknownSections.size();) {
        size_t j = i;
        while (j < m_aUnknownSections.size() && m_aUnknownSections[j].sName == m_aUnknownSections[i].sName)
            ++j;
        Str_WriteString(out, m_aUnknownSections[i].sName);
        Str_WriteInt32(out, static_cast<int32_t>(j - i));
        for (; i < j; ++i) {
            for (const std::wstring& s : m_aUnknownSections[i].asStrings)
                Str_WriteString(out, s);
            Str_WriteString(out, kEndSection);
        }
    }
    Str_WriteString(out, kEnd);
    return out.TakeData();
}

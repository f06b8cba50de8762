/*
 * Counts a stress run's actions in total, per family and per kind, and keeps the latest lines for
 * a text report. Begin resets the counts at the start of a run, AddAction feeds them, and
 * ReportText only reads them, so a report can be made at any moment.
 */
#include "Shared/stresstest/runrecord.h"

#include "quendle/text/path.h"
#include "quendle/text/utf.h"

// The enabled flags are not touched here; they hold until SetEnabledFamilies replaces them.
void zcStressRunRecord::Begin(uint32_t seed, const std::wstring& document)
{
    m_nSeed = seed;
    m_nActions = 0;
    m_sDocument = document;
    m_aLast.clear();
    m_mapKinds.clear();
    for (int f = 0; f < kStressFamilies; ++f)
        m_aFamilies[f] = 0;
}

void zcStressRunRecord::SetEnabledFamilies(const std::vector<zeStressFamily>& families)
{
    for (bool& enabled : m_aEnabled)
        enabled = false;
    for (zeStressFamily f : families)
        m_aEnabled[static_cast<int>(f)] = true;
}

std::vector<zeStressFamily> zcStressRunRecord::NeverDrawnFamilies() const
{
    std::vector<zeStressFamily> out;
    for (int f = 0; f < kStressFamilies; ++f)
        if (m_aEnabled[f] && m_aFamilies[f] == 0)
            out.push_back(static_cast<zeStressFamily>(f));
    return out;
}

void zcStressRunRecord::AddAction(const std::string& line, zeStressFamily family)
{
    // Counted before the line is stored, so the first action is numbered 1.
    ++m_nActions;
    ++m_aFamilies[static_cast<int>(family)];
    // The kind is the text before the first space. Without a space, find returns npos and substr
    // takes the whole line.
    ++m_mapKinds[line.substr(0, line.find(' '))];
    m_aLast.push_back(std::to_string(m_nActions) + ": " + line);
    // After action 201 the line numbered 1 is dropped and 2 to 201 remain; the counters still
    // include it.
    if (m_aLast.size() > kKeptActions)
        m_aLast.pop_front();
}

std::string zcStressRunRecord::ReportText(const std::string& reason, const std::vector<std::string>& failures) const
{
    std::string text = "Stress test run stopped: " + reason + "\n";
    text += "Seed: " + std::to_string(m_nSeed) + " (replay with --stresstestseed " + std::to_string(m_nSeed) + ")\n";
    text += "Actions run: " + std::to_string(m_nActions) + "\n";
    text += "Document: " + zToUTF8(m_sDocument) + "\n";
    text += "\nFailures:\n";
    for (const std::string& f : failures)
        text += "  " + f + "\n";
    text += "\nActions per family:\n";
    // A family that is neither enabled nor drawn is left out; one drawn without being enabled
    // still shows its count.
    for (int f = 0; f < kStressFamilies; ++f)
        if (m_aEnabled[f] || m_aFamilies[f])
            text += std::string("  ") + zStressFamilyName(static_cast<zeStressFamily>(f)) + " " +
                    std::to_string(m_aFamilies[f]) + (m_aFamilies[f] ? "" : " never drawn") + "\n";
    text += "\nActions per kind:\n";
    for (const auto& [kind, count] : m_mapKinds)
        text += "  " + kind + " " + std::to_string(count) + "\n";
    text += "\nLast actions (oldest first):\n";
    for (const std::string& a : m_aLast)
        text += "  " + a + "\n";
    return text;
}

bool zcStressRunRecord::WriteReport(const std::wstring& path, const std::string& reason,
                                    const std::vector<std::string>& failures) const
{
    return zWriteFileAtomic(path, ReportText(reason, failures));
}

#pragma once
// The record of one stress run: its seed, the actions it ran (the latest kept for the report),
// and the report written when a check fails or a hard assertion stops the run. GUI thread only.
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "Shared/stresstest/actions.h"

class zcStressRunRecord
{
public:
    static constexpr size_t kKeptActions = 200;

    void Begin(uint32_t seed, const std::wstring& document);
    void SetDocument(const std::wstring& document) { m_sDocument = document; }
    /// The families the run may draw from (enabled rows of weight above 0); each is listed in the
    /// report, also when it was never drawn.
    void SetEnabledFamilies(const std::vector<zeStressFamily>& families);
    /// Records a dispatched action ("NAME" or "NAME detail") of the family.
    void AddAction(const std::string& line, zeStressFamily family = zeStressFamily::Run);
    uint32_t Seed() const { return m_nSeed; }
    uint64_t NumActions() const { return m_nActions; }
    const std::deque<std::string>& LastActions() const { return m_aLast; }
    /// How many actions of each kind ran (the first word of each line).
    const std::map<std::string, uint64_t>& ActionsPerKind() const { return m_mapKinds; }
    uint64_t ActionsOfFamily(zeStressFamily family) const { return m_aFamilies[static_cast<int>(family)]; }
    /// The enabled families no action of the run was drawn from yet.
    std::vector<zeStressFamily> NeverDrawnFamilies() const;

    /// The report's text: the seed and how to replay it, the document, the failures, the number
    /// of actions of each family (an enabled family never drawn says so: "never drawn") and of
    /// each kind, then the last actions, oldest first.
    std::string ReportText(const std::string& reason, const std::vector<std::string>& failures) const;
    /// Writes ReportText to the file (UTF-8, replaced atomically); false when it cannot be written.
    bool WriteReport(const std::wstring& path, const std::string& reason, const std::vector<std::string>& failures) const;

private:
    uint32_t m_nSeed = 0;
    uint64_t m_nActions = 0;
    std::wstring m_sDocument;
    std::deque<std::string> m_aLast;
    std::map<std::string, uint64_t> m_mapKinds;
    uint64_t m_aFamilies[kStressFamilies] = {};
    bool m_aEnabled[kStressFamilies] = {};
};

// Rendered copies of entries kept in memory for one section window, by entry ID: the "before"
// picture a window shows beside the edited entry. Pausing (counted) stops new snapshots.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "quendle/model/modeldefs.h"

class zcSnapshots {
public:
  bool HaveSnapshot(moID id) const { return m_Snapshots.count(id) != 0; }
  // The UTF-8 text, "" when there is none.
  std::string GetSnapshot(moID id) const;
  std::string GetSnapshotType(moID id) const;
  std::string GetSnapshotName(moID id) const;
  // Replaces an earlier snapshot of the ID; refused (false) while paused or for ID 0.
  bool CreateSnapshot(moID id, const std::string& utf8, const std::string& type = "html",
                      const std::string& name = "Original");
  bool ClearSnapshot(moID id) { return m_Snapshots.erase(id) != 0; }
  void ClearAll() { m_Snapshots.clear(); }
  void Pause() { ++m_nPaused; }
  void Unpause() { if (m_nPaused > 0) --m_nPaused; }
  bool Paused() const { return m_nPaused > 0; }
  // The IDs that have a snapshot, ascending.
  std::vector<moID> GetSnapshotIDs() const;

private:
  struct Snapshot {
    std::string text, type, name;
  };
  std::map<moID, Snapshot> m_Snapshots;
  int m_nPaused = 0;
};

/*
 * Keeps the snapshots in a map by entry ID. The getters look up with find, so asking for an
 * unknown ID gives an empty string and adds no entry.
 */
#include "quendle/filter/snapshots.h"

std::string zcSnapshots::GetSnapshot(moID id) const {
  auto it = m_Snapshots.find(id);
  return it == m_Snapshots.end() ? std::string() : it->second.text;
}

std::string zcSnapshots::GetSnapshotType(moID id) const {
  auto it = m_Snapshots.find(id);
  return it == m_Snapshots.end() ? std::string() : it->second.type;
}

std::string zcSnapshots::GetSnapshotName(moID id) const {
  auto it = m_Snapshots.find(id);
  return it == m_Snapshots.end() ? std::string() : it->second.name;
}

bool zcSnapshots::CreateSnapshot(moID id, const std::string& utf8, const std::string& type, const std::string& name) {
  if (Paused() || id == idNULL) return false;
  // Text, type and name are replaced together, so nothing of an earlier snapshot lingers.
  m_Snapshots[id] = Snapshot{utf8, type, name};
  return true;
}

std::vector<moID> zcSnapshots::GetSnapshotIDs() const {
  std::vector<moID> ids;
  for (const auto& kv : m_Snapshots) ids.push_back(kv.first);
  return ids;
}

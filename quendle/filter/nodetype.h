// A kind of node: (node class, element). The default value matches any node; an element node's
// class is its element's class.
#pragma once

#include <string>

class zcNode;
class zcElement;

class zcNodeTypeDescriptor {
public:
  zcNodeTypeDescriptor() = default;
  explicit zcNodeTypeDescriptor(const zcNode* node);
  zcNodeTypeDescriptor(int nodeClass, zcElement* elem);
  // True for the default descriptor, or when class and element are the node's.
  bool Matches(const zcNode* node) const;
  bool IsAny() const { return m_nClass < 0 && !m_pElement; }
  int GetClass() const { return m_nClass; }
  zcElement* GetElement() const { return m_pElement; }
  bool operator==(const zcNodeTypeDescriptor& o) const { return m_nClass == o.m_nClass && m_pElement == o.m_pElement; }
  bool operator!=(const zcNodeTypeDescriptor& o) const { return !(*this == o); }
  bool operator<(const zcNodeTypeDescriptor& o) const;

private:
  int m_nClass = -1;
  zcElement* m_pElement = nullptr;
};

// "Sense" for an element, "#text", "#cdata-section", "#error" or "class n" otherwise; "*" for any.
std::wstring zNodeTypeDescriptorAsString(int nodeClass, const zcElement* elem);

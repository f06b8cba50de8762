#pragma once
// Part-of-speech tags of tagged corpus texts (".pos": every word followed by a tag such as "_N"):
// the tag pattern a query gets for such a text, and the tags taken out of results. The list
// attribute ids and values are those of the dictionary structure tagged corpora are made for.
#include <string>
#include <vector>

class zcNode;

/// List attribute ids read from the term's node.
constexpr int zPOS_ATTRIBUTE_PART_OF_SPEECH = 10003;
constexpr int zPOS_ATTRIBUTE_FEATURES = 10049;
constexpr int zPOS_ATTRIBUTE_CLASS = 10031;

/// "(" + the tags for the part-of-speech values, in their order, "|" between the pieces, + ")";
/// every tag when the values give none. features are the values of attribute 10049, classes those
/// of 10031; lemma is the entry's lemma sign.
std::wstring zBuildPOSTagPattern(const std::vector<int>& partsOfSpeech, const std::vector<int>& features,
                                 const std::vector<int>& classes, const std::wstring& lemma);

/// The tag pattern for a text: "" unless the source's extension is exactly "pos" and a term node
/// is given; otherwise zBuildPOSTagPattern of the node's list values and lemma sign.
std::wstring zGetPOSTagPattern(const std::wstring& sourcePath, const zcNode* termTree);

/// Removes every tag suffix from text, longer tags before the tags they begin with.
void zStripPOSTags(std::wstring& text);

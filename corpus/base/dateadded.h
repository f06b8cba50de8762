#pragma once
// The form in which a corpus text records when it was added.
#include <ctime>
#include <string>

/// The time a text was added as the corpus records it: "2026-12-19 20h05:07".
std::wstring zCorpusDateAdded(const std::tm& local);

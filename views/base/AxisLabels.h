#pragma once
// Axis labels that tell their rows apart: a narrow range of a low price, written with the usual decimals,
// reads the same number on neighbouring rows, and so does a thin day's volume in whole lots.

#include <functional>
#include <string>
#include <vector>

// The labels that `labelsAt` writes with `decimals`, or with up to two more decimals where fewer leave
// two neighbours reading the same; with `decimals` when even two more do not tell them apart.
std::vector<std::string> labelsTellingApart(int decimals,
                                            const std::function<std::vector<std::string>(int)>& labelsAt);

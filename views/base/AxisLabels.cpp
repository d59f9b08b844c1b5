/*
 * Asks labelsAt for the labels again with one, then two more decimals, until no two neighbours
 * match.
 */
#include "views/base/AxisLabels.h"

#include <algorithm>

std::vector<std::string> labelsTellingApart(int decimals,
                                            const std::function<std::vector<std::string>(int)>& labelsAt) {
    // Only neighbours are compared: 3.412 and 3.414 both read 3.41 at two decimals and differ at
    // three.
    const auto distinct = [](const std::vector<std::string>& labels) {
        return std::adjacent_find(labels.begin(), labels.end()) == labels.end();
    };
    std::vector<std::string> usual = labelsAt(decimals);
    if (distinct(usual)) {
        return usual;
    }
    for (int more = 1; more <= 2; ++more) {
        std::vector<std::string> labels = labelsAt(decimals + more);
        if (distinct(labels)) {
            return labels;
        }
    }
    return usual;
}

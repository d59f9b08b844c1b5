#include "views/base/AxisLabels.h"

#include <algorithm>

std::vector<std::string> labelsTellingApart(int decimals,
                                            const std::function<std::vector<std::string>(int)>& labelsAt) {
    for (int more = 0; more <= 2; ++more) {
        std::vector<std::string> labels = labelsAt(decimals + more);
        if (std::adjacent_find(labels.begin(), labels.end()) == labels.end()) {
            return labels;
        }
    }
    return labelsAt(decimals);
}

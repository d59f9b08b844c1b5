#pragma once
// One row of the trade function tree: its name (the key of the name table), its children, and the
// bundle image it shows.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Node {
public:
    Node() = default;
    Node(std::string name, std::int32_t level, bool isGroup, std::string image = {})
        : name(std::move(name)), isGroup(isGroup), image(std::move(image)), level(level) {}

    std::string name;
    std::vector<std::unique_ptr<Node>> children;
    // The node had children in the resource.
    bool isGroup = false;
    std::string image;
    // 1 at the top level, one more in each group below it.
    std::int32_t level = 0;
};

#pragma once
// The bundle resource "tradeFuncInfo" (a property list): the function tree of a stock account ("gp"),
// of a credit account ("xy") and the broker's service list ("service"). Items carry "Name", an
// optional "Image" and optional "Children"; service items also carry the broker's web "Address".

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TradeFuncItem {
    std::string name;
    std::string image;
    std::string address;
    std::vector<TradeFuncItem> children;
};

struct TradeFuncInfo {
    std::vector<TradeFuncItem> gp;
    std::vector<TradeFuncItem> xy;
    std::vector<TradeFuncItem> service;

    // The resource of the bundle; empty lists when it is missing or unreadable.
    static TradeFuncInfo fromBundle();
    // Reads a property list text; none when it is not one (a document type declaration included:
    // the resource needs none, and none is ever loaded).
    static std::optional<TradeFuncInfo> parse(std::string_view text);
};

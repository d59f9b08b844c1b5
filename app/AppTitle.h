#pragma once
// The title of the main window and of the login window; a page's name is appended to it with a blank.

inline constexpr const char* kAppTitle = "鹭桥证券网上交易";

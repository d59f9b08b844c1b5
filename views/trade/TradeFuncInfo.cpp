/*
 * Reads the function tree from a property list in one forward pass. parse() finds the root
 * dictionary and passes its three known arrays to Reader, whose readItems() and readItem() call
 * each other to follow nested children. The reader cannot go back, so each branch must consume the
 * element it stands on. Any failure discards the whole result, and fromBundle() then yields empty
 * lists.
 */
#include "views/trade/TradeFuncInfo.h"

#include <QXmlStreamReader>

#include <fstream>
#include <sstream>

#include "platform/UserFolders.h"

namespace {

// Only the three shapes the resource uses: texts, arrays of items and dictionaries. Other values
// (numbers, booleans, data) are skipped.
struct Reader {
    QXmlStreamReader xml;
    bool failed = false;

    // At a start element: skips it and everything in it.
    void skip() { xml.skipCurrentElement(); }

    std::string readString() { return xml.readElementText().toStdString(); }

    // Entered at the start of a dict and left at its end tag, where readNextStartElement() returns
    // false. It also returns false on an XML error, so an item may come back half filled; parse()
    // checks for that at the end.
    TradeFuncItem readItem() {
        TradeFuncItem item;
        QString key;
        while (xml.readNextStartElement()) {
            if (xml.name() == u"key") {
                // A property list writes a key and its value as siblings, so the key is remembered
                // until the next element arrives.
                key = xml.readElementText();
            } else if (xml.name() == u"string" && key == u"Name") {
                item.name = readString();
            } else if (xml.name() == u"string" && key == u"Image") {
                item.image = readString();
            } else if (xml.name() == u"string" && key == u"Address") {
                item.address = readString();
            } else if (xml.name() == u"array" && key == u"Children") {
                item.children = readItems();
            } else {
                // Without the skip, the loop would step into the unknown value and take its inner
                // elements for entries of this item.
                skip();
            }
        }
        return item;
    }

    std::vector<TradeFuncItem> readItems() {
        std::vector<TradeFuncItem> items;
        while (xml.readNextStartElement()) {
            if (xml.name() == u"dict") {
                items.push_back(readItem());
            } else {
                skip();
            }
        }
        return items;
    }
};

}  // namespace

std::optional<TradeFuncInfo> TradeFuncInfo::parse(std::string_view text) {
    Reader reader;
    reader.xml.addData(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
    TradeFuncInfo info;
    bool sawRoot = false;
    while (!reader.xml.atEnd()) {
        reader.xml.readNext();
        if (reader.xml.isDTD()) {
            return std::nullopt;
        }
        if (!reader.xml.isStartElement()) {
            continue;
        }
        if (reader.xml.name() == u"plist") {
            // The wrapper is entered, not skipped, so the next start element seen is the root
            // dictionary.
            continue;
        }
        // Refuses a root of another type and a second element after the root dictionary, which
        // would otherwise overwrite the lists.
        if (reader.xml.name() != u"dict" || sawRoot) {
            return std::nullopt;
        }
        sawRoot = true;
        QString key;
        while (reader.xml.readNextStartElement()) {
            if (reader.xml.name() == u"key") {
                key = reader.xml.readElementText();
            } else if (reader.xml.name() == u"array" && key == u"gp") {
                info.gp = reader.readItems();
            } else if (reader.xml.name() == u"array" && key == u"xy") {
                info.xy = reader.readItems();
            } else if (reader.xml.name() == u"array" && key == u"service") {
                info.service = reader.readItems();
            } else {
                reader.skip();
            }
        }
    }
    // Text cut off in the middle ends the loops above like a normal end; only hasError() tells the
    // two apart.
    if (reader.xml.hasError() || !sawRoot) {
        return std::nullopt;
    }
    return info;
}

TradeFuncInfo TradeFuncInfo::fromBundle() {
    const std::optional<std::filesystem::path> path = bundleResource("tradeFuncInfo", "plist");
    if (!path) {
        return {};
    }
    std::ifstream file(*path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    // A file that cannot be opened gives empty text, which parse() refuses, so it ends in empty
    // lists too.
    return parse(text.str()).value_or(TradeFuncInfo{});
}

#pragma once
// Keyed archiving of the configuration records. Each archived record class has
//   static constexpr std::string_view kArchiveClass;
//   void encodeWithCoder(ArchiveEncoder&) const;
//   static Record initWithCoder(ArchiveDecoder&);
// with its members under "<class name><field name>" keys. A missing key decodes as 0, NO or
// absent (the class's defaults do not apply); a member of the wrong type fails the whole archive.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/detail/Property.h"
#include "platform/KeyedArchive.h"

// The archive of one record, under its class name.
template <class Record>
ArchiveEncoder archiveOf(const Record& record) {
    ArchiveEncoder coder{std::string(Record::kArchiveClass)};
    record.encodeWithCoder(coder);
    return coder;
}

// The record of an archive's root object (from readKeyedArchive); absent when the file was
// missing or any member was damaged.
template <class Record>
std::optional<Record> recordFromArchive(std::optional<ArchiveDecoder> root) {
    if (!root) {
        return std::nullopt;
    }
    Record record = Record::initWithCoder(*root);
    if (root->failed()) {
        return std::nullopt;
    }
    return record;
}

namespace config_detail {

// An absent text writes no key, so that it decodes as absent again.
inline void encodeText(ArchiveEncoder& coder, std::string_view key, const OptionalText& text) {
    if (text) {
        coder.encodeString(key, *text);
    }
}

template <class Record>
void encodeRecord(ArchiveEncoder& coder, std::string_view key, const std::optional<Record>& record) {
    if (record) {
        coder.encodeObject(key, archiveOf(*record));
    }
}

template <class Record>
void encodeList(ArchiveEncoder& coder, std::string_view key, const OptionalList<Record>& list) {
    if (list) {
        std::vector<ArchiveEncoder> children;
        children.reserve(list->size());
        for (const Record& record : *list) {
            children.push_back(archiveOf(record));
        }
        coder.encodeObjects(key, children);
    }
}

template <class Record>
std::optional<Record> decodeRecord(ArchiveDecoder& coder, std::string_view key) {
    std::optional<ArchiveDecoder> child = coder.decodeObject(key, Record::kArchiveClass);
    if (!child) {
        return std::nullopt;
    }
    return Record::initWithCoder(*child);
}

template <class Record>
OptionalList<Record> decodeList(ArchiveDecoder& coder, std::string_view key) {
    if (!coder.contains(key)) {
        return std::nullopt;
    }
    std::vector<Record> list;
    for (ArchiveDecoder& child : coder.decodeObjects(key, Record::kArchiveClass)) {
        list.push_back(Record::initWithCoder(child));
    }
    return list;
}

}  // namespace config_detail

#pragma once
// Keyed archiving of the configuration records. Each archived record class has
//   static constexpr std::string_view kArchiveClass;
//   void encodeWithCoder(ArchiveEncoder&) const;
//   static Record initWithCoder(ArchiveDecoder&);
// with its members under "<class name><field name>" keys, listed once in a table of members that
// serves both directions. A missing key decodes as 0, NO or absent (the class's defaults do not
// apply); a member of the wrong type fails the whole archive.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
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

// The elements of a list member that read whole, in order; each element that does not (not an
// object of the class, or a member of the wrong type) is left out and counted in `dropped`, without
// failing the archive. Absent when the key is missing; a member that is not a list fails the archive.
template <class Record>
OptionalList<Record> salvageList(ArchiveDecoder& coder, std::string_view key, std::size_t& dropped) {
    if (!coder.contains(key)) {
        return std::nullopt;
    }
    std::vector<Record> list;
    for (std::optional<ArchiveDecoder>& child : coder.decodeEachObject(key, Record::kArchiveClass)) {
        if (child) {
            Record record = Record::initWithCoder(*child);
            if (!coder.takeFailure()) {
                list.push_back(std::move(record));
                continue;
            }
        }
        ++dropped;
    }
    return list;
}

// One archived field: its key and where it lives in the record.
template <class Record, class Field>
struct ArchiveMember {
    std::string_view key;
    Field Record::*field;
};

template <class Record, class Field>
constexpr ArchiveMember<Record, Field> member(std::string_view key, Field Record::*field) {
    return {key, field};
}

inline void encodeValue(ArchiveEncoder& coder, std::string_view key, std::int32_t value) {
    coder.encodeInt(key, value);
}
inline void encodeValue(ArchiveEncoder& coder, std::string_view key, bool value) {
    coder.encodeBool(key, value);
}
inline void encodeValue(ArchiveEncoder& coder, std::string_view key, float value) {
    coder.encodeFloat(key, value);
}
inline void encodeValue(ArchiveEncoder& coder, std::string_view key, const OptionalText& value) {
    encodeText(coder, key, value);
}
inline void encodeValue(ArchiveEncoder& coder, std::string_view key,
                        const std::optional<ArchiveDate>& value) {
    if (value) {
        coder.encodeDate(key, *value);
    }
}
template <class Record>
void encodeValue(ArchiveEncoder& coder, std::string_view key, const std::optional<Record>& value) {
    encodeRecord(coder, key, value);
}
template <class Record>
void encodeValue(ArchiveEncoder& coder, std::string_view key, const OptionalList<Record>& value) {
    encodeList(coder, key, value);
}

inline void decodeValue(ArchiveDecoder& coder, std::string_view key, std::int32_t& value) {
    value = coder.decodeInt32(key);
}
inline void decodeValue(ArchiveDecoder& coder, std::string_view key, bool& value) {
    value = coder.decodeBool(key);
}
inline void decodeValue(ArchiveDecoder& coder, std::string_view key, float& value) {
    value = coder.decodeFloat(key);
}
inline void decodeValue(ArchiveDecoder& coder, std::string_view key, OptionalText& value) {
    value = coder.decodeOptionalString(key);
}
inline void decodeValue(ArchiveDecoder& coder, std::string_view key, std::optional<ArchiveDate>& value) {
    value = coder.decodeDate(key);
}
template <class Record>
void decodeValue(ArchiveDecoder& coder, std::string_view key, std::optional<Record>& value) {
    value = decodeRecord<Record>(coder, key);
}
template <class Record>
void decodeValue(ArchiveDecoder& coder, std::string_view key, OptionalList<Record>& value) {
    value = decodeList<Record>(coder, key);
}

template <class Record, class... Fields>
void encodeMembers(ArchiveEncoder& coder, const Record& record,
                   const std::tuple<ArchiveMember<Record, Fields>...>& members) {
    std::apply([&](const auto&... m) { (encodeValue(coder, m.key, record.*(m.field)), ...); }, members);
}

// Every member is set, from its key or to 0, NO or absent.
template <class Record, class... Fields>
void decodeMembers(ArchiveDecoder& coder, Record& record,
                   const std::tuple<ArchiveMember<Record, Fields>...>& members) {
    std::apply([&](const auto&... m) { (decodeValue(coder, m.key, record.*(m.field)), ...); }, members);
}

// Member by member, for a file that may be damaged: a member of the wrong type, or one missing from
// a salvaged file, takes its value from `defaults` alone instead of failing the archive. Answers how
// many did. The coder's failure mark must be clear on entry.
template <class Record, class... Fields>
std::size_t salvageMembers(ArchiveDecoder& coder, Record& record, const Record& defaults,
                           const std::tuple<ArchiveMember<Record, Fields>...>& members) {
    std::size_t unread = 0;
    const auto one = [&](const auto& m) {
        decodeValue(coder, m.key, record.*(m.field));
        if (coder.takeFailure() || (coder.salvaged() && !coder.contains(m.key))) {
            record.*(m.field) = defaults.*(m.field);
            ++unread;
        }
    };
    std::apply([&](const auto&... m) { (one(m), ...); }, members);
    return unread;
}

}  // namespace config_detail

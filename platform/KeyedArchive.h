#pragma once
// Keyed archives: one root object per file, stored under a root key, each object carrying its class
// name and its members under fixed keys. Files are JSON, written whole and atomically, readable only
// by the user. Reading is strict about shapes: a damaged, truncated or foreign file reads as absent.
//
// File form:
//   {"format": "hvmb-keyed-archive", "version": 1, "rootKey": "...",
//    "root": {"class": "...", "members": {"key": value, ...}}}
// Member values: integer -> JSON integer; double -> JSON number with a fraction or exponent (or
// {"double": "nan" | "inf" | "-inf"}); bool -> true/false; text -> string; bytes -> {"bytes": base64};
// date -> {"date": microseconds since 1970-01-01 UTC}; object -> {"class": ..., "members": {...}};
// list of objects or of texts -> array.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

using ArchiveDate = std::chrono::system_clock::time_point;

class ArchiveEncoder {
public:
    explicit ArchiveEncoder(std::string className);

    const std::string& className() const { return className_; }

    void encodeInt(std::string_view key, std::int64_t v);
    void encodeDouble(std::string_view key, double v);
    // Stored as a double; a 32-bit float converts to double and back exactly.
    void encodeFloat(std::string_view key, float v) { encodeDouble(key, v); }
    void encodeBool(std::string_view key, bool v);
    // Texts are UTF-8; bytes that are not are written as U+FFFD.
    void encodeString(std::string_view key, std::string_view utf8);
    void encodeBytes(std::string_view key, std::span<const std::uint8_t> v);
    void encodeDate(std::string_view key, ArchiveDate v);
    void encodeObject(std::string_view key, const ArchiveEncoder& child);
    void encodeObjects(std::string_view key, const std::vector<ArchiveEncoder>& children);
    void encodeStrings(std::string_view key, const std::vector<std::string>& v);

    // The object as it is written: {"class": ..., "members": {...}}.
    nlohmann::json toJson() const;

private:
    std::string className_;
    nlohmann::json members_;
};

// Reads one object of an archive. A missing key (or a JSON null) reads as 0 / false / "" / empty /
// absent and is not a failure; a value of the wrong type or an object of the wrong class reads the
// same way and marks the whole archive failed (the flag is shared by every decoder of one file).
class ArchiveDecoder {
public:
    const std::string& className() const { return className_; }

    bool contains(std::string_view key) const;
    std::int64_t decodeInt(std::string_view key);
    // A value outside the 32-bit range is a failure, not a silent truncation.
    std::int32_t decodeInt32(std::string_view key);
    double decodeDouble(std::string_view key);
    // A finite value outside the float range is a failure.
    float decodeFloat(std::string_view key);
    bool decodeBool(std::string_view key);
    std::string decodeString(std::string_view key);
    // Absent when the key is missing; lets a record tell an absent text from an empty one.
    std::optional<std::string> decodeOptionalString(std::string_view key);
    std::vector<std::uint8_t> decodeBytes(std::string_view key);
    std::optional<ArchiveDate> decodeDate(std::string_view key);
    std::optional<ArchiveDecoder> decodeObject(std::string_view key, std::string_view className);
    std::vector<ArchiveDecoder> decodeObjects(std::string_view key, std::string_view className);
    // One entry per element of the list, absent for an element that is not an object of the class;
    // such elements do not fail the archive (a member that is not a list does).
    std::vector<std::optional<ArchiveDecoder>> decodeEachObject(std::string_view key,
                                                                std::string_view className);
    std::vector<std::string> decodeStrings(std::string_view key);

    bool failed() const { return *failed_; }
    // Whether anything failed since the archive was opened or this was last asked, and clears the
    // mark, so that a caller can keep the members that read and replace only those that did not.
    bool takeFailure() { return std::exchange(*failed_, false); }

    // Whether this is the root object of a damaged file (salvageKeyedArchive) whose members the
    // damage went through: a missing member may have been lost rather than left out. The objects
    // under it that read were read whole.
    bool salvaged() const { return salvaged_; }

    // A decoder over an object in the written form ({"class": ..., "members": {...}}), or absent
    // when the value does not have that form or that class.
    static std::optional<ArchiveDecoder> fromJson(std::shared_ptr<const nlohmann::json> document,
                                                  const nlohmann::json& object, std::string_view className,
                                                  std::shared_ptr<bool> failed, bool salvaged = false);

private:
    ArchiveDecoder(std::shared_ptr<const nlohmann::json> document, const nlohmann::json* members,
                   std::string className, std::shared_ptr<bool> failed, bool salvaged);
    // The member's value, or nullptr when it is missing or null.
    const nlohmann::json* find(std::string_view key) const;
    // The member when it is a list; a member of another type fails the archive.
    const nlohmann::json* findList(std::string_view key);
    void fail() { *failed_ = true; }

    std::shared_ptr<const nlohmann::json> document_;  // keeps the members alive
    const nlohmann::json* members_;
    std::string className_;
    std::shared_ptr<bool> failed_;
    bool salvaged_;
};

inline constexpr std::string_view kDefaultArchiveRootKey = "root";

// Whether a write waits until its bytes are on the disk. Only a write whose loss in a crash costs
// nothing (a file that holds nothing yet) may skip the wait.
enum class ArchiveSync { WaitForDisk, NoWait };

// Writes the archive to a unique temporary file in the file's folder (0600), flushes it to disk and
// renames it over the file, so a reader or a crash sees either the old or the new file whole, and two
// writers of one file leave one complete version. The folder must exist. False when anything failed;
// the old file is then left as it was, and `failure` (when given) says why. With NoWait a crash soon
// after may leave the file empty.
bool writeKeyedArchive(const std::filesystem::path& file, const ArchiveEncoder& root,
                       std::string_view rootKey = kDefaultArchiveRootKey, std::error_code* failure = nullptr,
                       ArchiveSync sync = ArchiveSync::WaitForDisk);

// The bytes that writeKeyedArchive puts in the file. May throw std::bad_alloc.
std::string keyedArchiveText(const ArchiveEncoder& root, std::string_view rootKey = kDefaultArchiveRootKey);

// Writes the archive over a file that did not read whole and keeps that file, renamed as by
// setArchiveAside (0600): the new file is written and flushed to disk first and the damaged one
// moved aside only then, so that a failed write (a full disk) leaves it where it was, under its
// name. Where the damaged file lies now; empty when nothing was written (`failure` says why).
std::filesystem::path replaceDamagedArchive(const std::filesystem::path& file, const ArchiveEncoder& root,
                                            std::string_view rootKey = kDefaultArchiveRootKey,
                                            std::error_code* failure = nullptr);

// A failed write in the user's words ("磁盘空间不足" and the like).
std::string writeFailureWords(std::error_code failure);

// The file's bytes when it is a regular file of a plausible size that can be read; absent otherwise.
std::optional<std::string> readKeyedArchiveText(const std::filesystem::path& file);

// The root object as far as it reads from a damaged archive (cut short, or not well-formed further
// on): the members that were whole before the damage, and of a list member the elements that were;
// any other value cut short reads as missing. Absent when the text is not an archive of that class.
// The decoder is salvaged() when the damage went through the root's members.
std::optional<ArchiveDecoder> salvageKeyedArchive(std::string_view text, std::string_view className,
                                                  std::string_view rootKey = kDefaultArchiveRootKey);

// The texts of one list member of the root object that can still be read from a damaged archive
// (cut short, or with values of another type in the list), in their order; the other values are
// skipped. Nothing when the file is not an archive of that class.
std::vector<std::string> salvageKeyedStrings(std::string_view text, std::string_view className,
                                             std::string_view key,
                                             std::string_view rootKey = kDefaultArchiveRootKey);

// The root object when the file exists, parses, has the root key and the class; absent otherwise.
// The caller decodes its members and then treats failed() as absent.
std::optional<ArchiveDecoder> readKeyedArchive(const std::filesystem::path& file, std::string_view className,
                                               std::string_view rootKey = kDefaultArchiveRootKey);

// Moves a file that did not read whole out of the way before anything writes the archive again:
// renamed to "<name>.unreadable-<local date-time>" in its folder (with "-2", "-3", ... when that
// name is taken), readable by the user alone. Where it lies now; empty when it could not be moved
// (`failure` says why).
std::filesystem::path setArchiveAside(const std::filesystem::path& file, std::error_code* failure = nullptr);

// Parsing alone, for tests and fuzzing: the same checks as readKeyedArchive over text in memory.
std::optional<ArchiveDecoder> parseKeyedArchive(std::string_view text, std::string_view className,
                                                std::string_view rootKey = kDefaultArchiveRootKey);

namespace keyed_archive_detail {
// Test hook: called with the temporary file after it was written and synced, before the rename.
extern void (*beforeRename)(const std::filesystem::path& temporary);
// Test hook: when not 0, every write of an archive's bytes fails with this error number (a full disk).
extern int failWritesWith;
}  // namespace keyed_archive_detail

#include "platform/KeyedArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <initializer_list>
#include <limits>

using nlohmann::json;

void (*keyed_archive_detail::beforeRename)(const std::filesystem::path&) = nullptr;
int keyed_archive_detail::failWritesWith = 0;

namespace {

constexpr std::string_view kFormat = "hvmb-keyed-archive";
constexpr int kVersion = 1;
// Far above any list the client keeps; a larger file is not ours.
constexpr std::uintmax_t kMaxArchiveBytes = 64u * 1024u * 1024u;

std::string keyText(std::string_view key) {
    return std::string(key);
}

bool isObjectForm(const json& v) {
    return v.is_object() && v.size() == 2 && v.contains("class") && v["class"].is_string() &&
           v.contains("members") && v["members"].is_object();
}

// JSON integers parse as unsigned when they are not negative.
std::optional<std::int64_t> asInt64(const json& v) {
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return static_cast<std::int64_t>(u);
        }
        return std::nullopt;
    }
    if (v.is_number_integer()) {
        return v.get<std::int64_t>();
    }
    return std::nullopt;
}

bool writeAll(int fd, const std::string& text) {
    if (keyed_archive_detail::failWritesWith != 0) {
        errno = keyed_archive_detail::failWritesWith;
        return false;
    }
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void syncFolder(const std::filesystem::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// "<name>.unreadable-<local date-time>" beside the file, with "-2", "-3", ... when that name is taken.
std::filesystem::path asideName(const std::filesystem::path& file) {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = file.string() + ".unreadable-" + stamp;
    std::filesystem::path aside = base;
    std::error_code error;
    for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(aside, error)); ++n) {
        aside = base + "-" + std::to_string(n);
    }
    return aside;
}

// A copy set aside is the user's data like every file the client writes. A link or a folder in the
// file's place keeps its mode: chmod would reach through the one and lock the other.
void keepAsidePrivate(const std::filesystem::path& aside) {
    struct stat st {};
    if (::lstat(aside.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        ::chmod(aside.c_str(), 0600);
    }
}

}  // namespace

ArchiveEncoder::ArchiveEncoder(std::string className)
    : className_(std::move(className)), members_(json::object()) {}

void ArchiveEncoder::encodeInt(std::string_view key, std::int64_t v) {
    members_[keyText(key)] = v;
}

void ArchiveEncoder::encodeDouble(std::string_view key, double v) {
    // JSON has no NaN or infinity; nlohmann would write them as null.
    if (std::isnan(v)) {
        members_[keyText(key)] = json{{"double", "nan"}};
    } else if (std::isinf(v)) {
        members_[keyText(key)] = json{{"double", v > 0 ? "inf" : "-inf"}};
    } else {
        members_[keyText(key)] = v;
    }
}

void ArchiveEncoder::encodeBool(std::string_view key, bool v) {
    members_[keyText(key)] = v;
}

void ArchiveEncoder::encodeString(std::string_view key, std::string_view utf8) {
    members_[keyText(key)] = std::string(utf8);
}

void ArchiveEncoder::encodeBytes(std::string_view key, std::span<const std::uint8_t> v) {
    QByteArray raw(reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size()));
    members_[keyText(key)] = json{{"bytes", raw.toBase64().toStdString()}};
}

void ArchiveEncoder::encodeDate(std::string_view key, ArchiveDate v) {
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(v.time_since_epoch()).count();
    members_[keyText(key)] = json{{"date", static_cast<std::int64_t>(micros)}};
}

void ArchiveEncoder::encodeObject(std::string_view key, const ArchiveEncoder& child) {
    members_[keyText(key)] = child.toJson();
}

void ArchiveEncoder::encodeObjects(std::string_view key, const std::vector<ArchiveEncoder>& children) {
    json list = json::array();
    for (const auto& child : children) {
        list.push_back(child.toJson());
    }
    members_[keyText(key)] = std::move(list);
}

void ArchiveEncoder::encodeStrings(std::string_view key, const std::vector<std::string>& v) {
    json list = json::array();
    for (const auto& s : v) {
        list.push_back(s);
    }
    members_[keyText(key)] = std::move(list);
}

json ArchiveEncoder::toJson() const {
    return json{{"class", className_}, {"members", members_}};
}

ArchiveDecoder::ArchiveDecoder(std::shared_ptr<const json> document, const json* members,
                               std::string className, std::shared_ptr<bool> failed)
    : document_(std::move(document)),
      members_(members),
      className_(std::move(className)),
      failed_(std::move(failed)) {}

std::optional<ArchiveDecoder> ArchiveDecoder::fromJson(std::shared_ptr<const json> document,
                                                       const json& object, std::string_view className,
                                                       std::shared_ptr<bool> failed) {
    if (!isObjectForm(object) || object["class"].get_ref<const std::string&>() != className) {
        return std::nullopt;
    }
    return ArchiveDecoder(std::move(document), &object["members"], std::string(className), std::move(failed));
}

const json* ArchiveDecoder::find(std::string_view key) const {
    auto it = members_->find(keyText(key));
    if (it == members_->end() || it->is_null()) {
        return nullptr;
    }
    return &*it;
}

bool ArchiveDecoder::contains(std::string_view key) const {
    return find(key) != nullptr;
}

std::int64_t ArchiveDecoder::decodeInt(std::string_view key) {
    const json* v = find(key);
    if (v == nullptr) {
        return 0;
    }
    if (auto i = asInt64(*v)) {
        return *i;
    }
    fail();
    return 0;
}

std::int32_t ArchiveDecoder::decodeInt32(std::string_view key) {
    std::int64_t v = decodeInt(key);
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) {
        fail();
        return 0;
    }
    return static_cast<std::int32_t>(v);
}

double ArchiveDecoder::decodeDouble(std::string_view key) {
    const json* v = find(key);
    if (v == nullptr) {
        return 0.0;
    }
    // An integer widens, as a keyed archiver's double decoding does.
    if (v->is_number()) {
        return v->get<double>();
    }
    if (v->is_object() && v->size() == 1 && v->contains("double") && (*v)["double"].is_string()) {
        const auto& text = (*v)["double"].get_ref<const std::string&>();
        if (text == "nan") {
            return std::numeric_limits<double>::quiet_NaN();
        }
        if (text == "inf") {
            return std::numeric_limits<double>::infinity();
        }
        if (text == "-inf") {
            return -std::numeric_limits<double>::infinity();
        }
    }
    fail();
    return 0.0;
}

float ArchiveDecoder::decodeFloat(std::string_view key) {
    double v = decodeDouble(key);
    if (std::isfinite(v) && std::fabs(v) > std::numeric_limits<float>::max()) {
        fail();
        return 0.0f;
    }
    return static_cast<float>(v);
}

bool ArchiveDecoder::decodeBool(std::string_view key) {
    const json* v = find(key);
    if (v == nullptr) {
        return false;
    }
    if (v->is_boolean()) {
        return v->get<bool>();
    }
    fail();
    return false;
}

std::string ArchiveDecoder::decodeString(std::string_view key) {
    return decodeOptionalString(key).value_or("");
}

std::optional<std::string> ArchiveDecoder::decodeOptionalString(std::string_view key) {
    const json* v = find(key);
    if (v == nullptr) {
        return std::nullopt;
    }
    if (v->is_string()) {
        return v->get<std::string>();
    }
    fail();
    return std::nullopt;
}

std::vector<std::uint8_t> ArchiveDecoder::decodeBytes(std::string_view key) {
    const json* v = find(key);
    if (v == nullptr) {
        return {};
    }
    if (v->is_object() && v->size() == 1 && v->contains("bytes") && (*v)["bytes"].is_string()) {
        const auto& text = (*v)["bytes"].get_ref<const std::string&>();
        auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text),
                                                      QByteArray::AbortOnBase64DecodingErrors);
        if (decoded) {
            return {decoded.decoded.begin(), decoded.decoded.end()};
        }
    }
    fail();
    return {};
}

std::optional<ArchiveDate> ArchiveDecoder::decodeDate(std::string_view key) {
    const json* v = find(key);
    if (v == nullptr) {
        return std::nullopt;
    }
    if (v->is_object() && v->size() == 1 && v->contains("date")) {
        // The clock counts nanoseconds: a larger count would overflow.
        constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 1000;
        if (auto micros = asInt64((*v)["date"]); micros && *micros >= -limit && *micros <= limit) {
            return ArchiveDate(std::chrono::microseconds(*micros));
        }
    }
    fail();
    return std::nullopt;
}

std::optional<ArchiveDecoder> ArchiveDecoder::decodeObject(std::string_view key, std::string_view className) {
    const json* v = find(key);
    if (v == nullptr) {
        return std::nullopt;
    }
    auto child = fromJson(document_, *v, className, failed_);
    if (!child) {
        fail();
    }
    return child;
}

const json* ArchiveDecoder::findList(std::string_view key) {
    const json* v = find(key);
    if (v != nullptr && !v->is_array()) {
        fail();
        return nullptr;
    }
    return v;
}

std::vector<ArchiveDecoder> ArchiveDecoder::decodeObjects(std::string_view key, std::string_view className) {
    std::vector<ArchiveDecoder> out;
    const json* v = findList(key);
    if (v == nullptr) {
        return out;
    }
    out.reserve(v->size());
    for (const auto& element : *v) {
        auto child = fromJson(document_, element, className, failed_);
        if (!child) {
            fail();
            return {};
        }
        out.push_back(std::move(*child));
    }
    return out;
}

std::vector<std::optional<ArchiveDecoder>> ArchiveDecoder::decodeEachObject(std::string_view key,
                                                                            std::string_view className) {
    std::vector<std::optional<ArchiveDecoder>> out;
    const json* v = findList(key);
    if (v == nullptr) {
        return out;
    }
    out.reserve(v->size());
    for (const auto& element : *v) {
        out.push_back(fromJson(document_, element, className, failed_));
    }
    return out;
}

std::vector<std::string> ArchiveDecoder::decodeStrings(std::string_view key) {
    std::vector<std::string> out;
    const json* v = findList(key);
    if (v == nullptr) {
        return out;
    }
    out.reserve(v->size());
    for (const auto& element : *v) {
        if (!element.is_string()) {
            fail();
            return {};
        }
        out.push_back(element.get<std::string>());
    }
    return out;
}

std::optional<ArchiveDecoder> parseKeyedArchive(std::string_view text, std::string_view className,
                                                std::string_view rootKey) {
    try {
        auto document = std::make_shared<json>(json::parse(text.begin(), text.end(), nullptr, false));
        const json& d = *document;
        if (d.is_discarded() || !d.is_object() || d.size() != 4) {
            return std::nullopt;
        }
        auto format = d.find("format");
        auto version = d.find("version");
        auto key = d.find("rootKey");
        auto root = d.find("root");
        if (format == d.end() || version == d.end() || key == d.end() || root == d.end() ||
            !format->is_string() || format->get_ref<const std::string&>() != kFormat ||
            !version->is_number_integer() || *version != kVersion || !key->is_string() ||
            key->get_ref<const std::string&>() != rootKey) {
            return std::nullopt;
        }
        return ArchiveDecoder::fromJson(document, *root, className, std::make_shared<bool>(false));
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<std::string> readKeyedArchiveText(const std::filesystem::path& file) {
    // Non-blocking open: a FIFO or device in the archive's place must not hold the caller.
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return std::nullopt;
    }
    // Size and content come from this one open file: a writer may rename a new version in meanwhile.
    struct stat st {};
    std::string text;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              static_cast<std::uintmax_t>(st.st_size) <= kMaxArchiveBytes;
    try {
        char buffer[65536];
        while (ok) {
            ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                ok = n == 0;
                break;
            }
            text.append(buffer, static_cast<std::size_t>(n));
            ok = text.size() <= kMaxArchiveBytes;
        }
    } catch (...) {
        ok = false;
    }
    ::close(fd);
    if (!ok) {
        return std::nullopt;
    }
    return text;
}

std::filesystem::path setArchiveAside(const std::filesystem::path& file, std::error_code* failure) {
    const std::filesystem::path aside = asideName(file);
    std::error_code error;
    std::filesystem::rename(file, aside, error);
    if (error) {
        if (failure != nullptr) {
            *failure = error;
        }
        return {};
    }
    keepAsidePrivate(aside);
    return aside;
}

std::optional<ArchiveDecoder> readKeyedArchive(const std::filesystem::path& file, std::string_view className,
                                               std::string_view rootKey) {
    std::optional<std::string> text = readKeyedArchiveText(file);
    if (!text) {
        return std::nullopt;
    }
    return parseKeyedArchive(*text, className, rootKey);
}

namespace {

// Walks the document event by event and keeps the texts of root.members[key] until the first
// syntax error; the parse stops there, so a file cut short gives what came before the cut.
class StringListSalvage : public nlohmann::json_sax<json> {
public:
    StringListSalvage(std::string_view className, std::string_view key, std::string_view rootKey)
        : className_(className), key_(key), rootKey_(rootKey) {}

    std::vector<std::string> found;

    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t&) override { return value(); }
    bool binary(binary_t&) override { return value(); }
    bool string(string_t& v) override {
        if (atPath({rootKey_, "class"}, false)) {
            classMatches_ = v == className_;
        } else if (atPath({"format"}, false)) {
            formatMatches_ = v == kFormat;
        } else if (classMatches_ && formatMatches_ && atPath({rootKey_, "members", key_}, true)) {
            found.push_back(v);
        }
        return value();
    }
    bool start_object(std::size_t) override {
        frames_.push_back({false, {}});
        return true;
    }
    bool key(string_t& v) override {
        frames_.back().key = v;
        return true;
    }
    bool end_object() override { return end(); }
    bool start_array(std::size_t) override {
        frames_.push_back({true, {}});
        return true;
    }
    bool end_array() override { return end(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    struct Frame {
        bool array;
        std::string key;
    };
    bool value() { return true; }
    bool end() {
        frames_.pop_back();
        return true;
    }
    // Whether the value being read sits under these object keys (and, for inList, in a list there).
    bool atPath(std::initializer_list<std::string_view> keys, bool inList) const {
        const std::size_t depth = keys.size() + (inList ? 1 : 0);
        if (frames_.size() != depth || (inList && !frames_.back().array)) {
            return false;
        }
        std::size_t i = 0;
        for (std::string_view k : keys) {
            if (frames_[i].array || frames_[i].key != k) {
                return false;
            }
            ++i;
        }
        return true;
    }

    std::string className_;
    std::string key_;
    std::string rootKey_;
    std::vector<Frame> frames_;
    bool classMatches_ = false;
    bool formatMatches_ = false;
};

}  // namespace

namespace {

// Builds the document event by event up to the first syntax error, then closes what is open: an
// object cut through keeps the members before the cut, a list element cut through is left out, and
// so is a number that may have lost digits at the cut.
class PartialDocument : public nlohmann::json_sax<json> {
public:
    json document;

    bool null() override { return add(nullptr); }
    bool boolean(bool v) override { return add(v); }
    bool number_integer(number_integer_t v) override { return addNumber(v); }
    bool number_unsigned(number_unsigned_t v) override { return addNumber(v); }
    bool number_float(number_float_t v, const string_t&) override { return addNumber(v); }
    bool binary(binary_t& v) override { return add(json::binary(v)); }
    bool string(string_t& v) override { return add(v); }
    bool start_object(std::size_t) override {
        frames_.push_back({place(json::object()), {}});
        return true;
    }
    bool key(string_t& v) override {
        frames_.back().key = v;
        return true;
    }
    bool end_object() override { return end(); }
    bool start_array(std::size_t) override {
        frames_.push_back({place(json::array()), {}});
        return true;
    }
    bool end_array() override { return end(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

    // After a parse that stopped early: `cutAfterNumber` when the text ends in the middle of a number.
    void closeCut(bool cutAfterNumber) {
        if (cutAfterNumber && lastWasNumber_) {
            dropLast();
        }
        // An open container inside a list is a cut element: out with it. The document's own
        // object and the objects under keys keep what they hold.
        while (frames_.size() > 1) {
            frames_.pop_back();
            if (frames_.back().value->is_array()) {
                frames_.back().value->erase(frames_.back().value->end() - 1);
            }
        }
    }

private:
    struct Frame {
        json* value;
        std::string key;
    };
    bool add(json v) {
        place(std::move(v));
        lastWasNumber_ = false;
        return true;
    }
    bool addNumber(json v) {
        place(std::move(v));
        lastWasNumber_ = true;
        return true;
    }
    // Only the innermost container grows, so the pointers to its ancestors stay valid.
    json* place(json v) {
        lastWasNumber_ = false;
        if (frames_.empty()) {
            document = std::move(v);
            return &document;
        }
        Frame& f = frames_.back();
        if (f.value->is_array()) {
            f.value->push_back(std::move(v));
            return &f.value->back();
        }
        json& slot = (*f.value)[f.key];
        slot = std::move(v);
        return &slot;
    }
    void dropLast() {
        if (frames_.empty()) {
            return;
        }
        Frame& f = frames_.back();
        if (f.value->is_array() && !f.value->empty()) {
            f.value->erase(f.value->end() - 1);
        } else if (f.value->is_object()) {
            f.value->erase(f.key);
        }
    }
    bool end() {
        frames_.pop_back();
        lastWasNumber_ = false;
        return true;
    }

    std::vector<Frame> frames_;
    bool lastWasNumber_ = false;
};

}  // namespace

std::optional<ArchiveDecoder> salvageKeyedArchive(std::string_view text, std::string_view className,
                                                  std::string_view rootKey) {
    try {
        PartialDocument partial;
        if (!json::sax_parse(text.begin(), text.end(), &partial)) {
            const char last = text.empty() ? ' ' : text.back();
            partial.closeCut(std::string_view("0123456789.eE+-").find(last) != std::string_view::npos);
        }
        auto document = std::make_shared<json>(std::move(partial.document));
        const json& d = *document;
        if (!d.is_object()) {
            return std::nullopt;
        }
        // The members after the root may be gone with the cut; those that are there must match.
        auto format = d.find("format");
        auto version = d.find("version");
        auto key = d.find("rootKey");
        auto root = d.find("root");
        if (format == d.end() || !format->is_string() || format->get_ref<const std::string&>() != kFormat ||
            root == d.end() || (version != d.end() && *version != kVersion) ||
            (key != d.end() && (!key->is_string() || key->get_ref<const std::string&>() != rootKey))) {
            return std::nullopt;
        }
        return ArchiveDecoder::fromJson(document, *root, className, std::make_shared<bool>(false));
    } catch (...) {
        return std::nullopt;
    }
}

std::vector<std::string> salvageKeyedStrings(std::string_view text, std::string_view className,
                                             std::string_view key, std::string_view rootKey) {
    StringListSalvage salvage(className, key, rootKey);
    try {
        json::sax_parse(text.begin(), text.end(), &salvage);
    } catch (...) {
        return {};
    }
    return std::move(salvage.found);
}

std::string writeFailureWords(std::error_code failure) {
    switch (failure.value()) {
        case ENOSPC:
            return "磁盘空间不足";
        case EDQUOT:
            return "超出磁盘配额";
        case EROFS:
            return "磁盘为只读";
        case EACCES:
        case EPERM:
            return "没有写入权限";
        case ENOENT:
        case ENOTDIR:
            return "文件夹不存在";
        default:
            return "写入出错(" + failure.message() + ")";
    }
}

namespace {

// The archive written to a temporary file, synced and renamed over `file`. With `aside`, the old
// file is first kept under a fresh set-aside name (a second name for it, so that the file's name
// never goes missing; moved when the file system has no such names), and that name is stored there.
bool writeArchive(const std::filesystem::path& file, const ArchiveEncoder& root, std::string_view rootKey,
                  std::error_code* failure, ArchiveSync sync, std::filesystem::path* aside) {
    const bool waitForDisk = sync == ArchiveSync::WaitForDisk;
    const auto fail = [failure](int number) {
        if (failure != nullptr) {
            *failure = std::error_code(number, std::generic_category());
        }
        return false;
    };
    std::string text;
    try {
        json document{{"format", kFormat},
                      {"version", kVersion},
                      {"rootKey", std::string(rootKey)},
                      {"root", root.toJson()}};
        text = document.dump(1, '\t', false, json::error_handler_t::replace);
        text.push_back('\n');
    } catch (...) {
        return fail(ENOMEM);
    }

    std::filesystem::path folder =
        file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
    // A unique temporary name per write: concurrent writers of one file never share a temporary.
    std::string pattern = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        return fail(errno);
    }
    std::filesystem::path temporary(pattern);
    bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, text) && (!waitForDisk || ::fsync(fd) == 0);
    int error = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && keyed_archive_detail::beforeRename != nullptr) {
        keyed_archive_detail::beforeRename(temporary);
    }
    bool moved = false;  // the old file left its name for the set-aside one
    if (ok && aside != nullptr) {
        *aside = asideName(file);
        if (::link(file.c_str(), aside->c_str()) != 0) {
            moved = ::rename(file.c_str(), aside->c_str()) == 0;
            ok = moved;
            error = ok ? 0 : errno;
        }
    }
    if (ok && ::rename(temporary.c_str(), file.c_str()) != 0) {
        ok = false;
        error = errno;
        // The damaged file goes back under its name, or loses its second one.
        if (moved) {
            ::rename(aside->c_str(), file.c_str());
        } else if (aside != nullptr) {
            ::unlink(aside->c_str());
        }
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        if (aside != nullptr) {
            aside->clear();
        }
        return fail(error);
    }
    if (aside != nullptr) {
        keepAsidePrivate(*aside);
    }
    if (waitForDisk) {
        syncFolder(folder);
    }
    return true;
}

}  // namespace

bool writeKeyedArchive(const std::filesystem::path& file, const ArchiveEncoder& root,
                       std::string_view rootKey, std::error_code* failure, ArchiveSync sync) {
    return writeArchive(file, root, rootKey, failure, sync, nullptr);
}

std::filesystem::path replaceDamagedArchive(const std::filesystem::path& file, const ArchiveEncoder& root,
                                            std::string_view rootKey, std::error_code* failure) {
    std::filesystem::path aside;
    writeArchive(file, root, rootKey, failure, ArchiveSync::WaitForDisk, &aside);
    return aside;
}
